#pragma once

#include "chat/rows/chat_row_block.h"
#include "core/records/chat_media.h"
#include "media/media_geometry.h"

#include <optional>

namespace orvane {

// The frame of a video bubble: sized from the video's pixels within the room of the media
// column (`columnWidth` × `windowHeight`, 16:9 when the size is unknown), then narrowed to
// the bubble's maximum width. Never cropped.
media::MediaFrame chatVideoBubbleFrame(const std::optional<ChatMedia> &media, double columnWidth, double windowHeight,
                                       double maxWidth);

// The video bubble: the frame on the placeholder colour with the poster once it is had (a
// spinner while it is being made), the upload overlay of a video still going out, the play
// mark, the "未转码" tag, the duration, the fullscreen button, and under the frame the send
// or poster failure line. `state`: `busy` while the poster check runs, `failed` when it
// failed, `hasPicture` when the poster picture is there (painted under "chatvideo:" + id).
ChatRowBlock chatRowVideoBody(const ChatRowItem &row, double maxWidth, double columnWidth, const ChatRowStyle &style,
                              const ChatRowMediaState &state);

inline const QString kChatVideoPictureScheme = QStringLiteral("chatvideo:");

inline constexpr double kChatVideoSpinnerSide = 28;
inline constexpr double kChatVideoPlaySide = 40;
inline constexpr double kChatVideoFullscreenSide = 32;
inline constexpr double kChatVideoInset = 4;

// The outlines of the bubble's marks in a square box: the play triangle (filled) and the
// four corners of the fullscreen icon (stroked).
QPainterPath chatVideoPlayPath(const QRectF &box);
QPainterPath chatVideoFullscreenPath(const QRectF &box);

} // namespace orvane
