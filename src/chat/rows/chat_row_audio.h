#pragma once

#include "chat/rows/chat_row_block.h"

namespace orvane {

// The voice bubble: a tap target as wide as the clip is long holding the play or pause mark,
// the label and the wave (shrunk to fit below 168 pixels); under it the playback failure, the
// upload bar with its cancel, or the send failure.
ChatRowBlock chatRowAudioBody(const ChatRowItem &row, double maxWidth, double columnWidth, const ChatRowStyle &style,
                              const ChatRowMediaState &state);

// The clip's length in whole seconds, 0 without media or duration.
int chatAudioClipSeconds(const ChatMessage &message);

// The marks of the voice bubble, by their code points in the icon font "AppIcons", drawn as
// our own outlines in a square box.
namespace ChatAudioGlyph {
inline constexpr char16_t kPlay = 0xE048;
inline constexpr char16_t kPause = 0xE049;
inline constexpr char16_t kFailed = 0xE04B;
inline constexpr char16_t kCancel = 0xE003;
} // namespace ChatAudioGlyph

// The outline of a mark in `box`: play and pause are filled, the failure mark and cancel are
// stroked.
QPainterPath chatAudioGlyphPath(char16_t glyph, const QRectF &box);

inline constexpr double kChatAudioTapHeight = 24;
// The inner row is laid out at least this wide, then scaled down to the bubble.
inline constexpr double kChatAudioRowMinWidth = 168;

} // namespace orvane
