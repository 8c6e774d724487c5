#pragma once

#include "core/records/chat_media.h"
#include "media/media_geometry.h"

#include <optional>

namespace orvane {

// The frame of an image bubble: sized from the picture's pixels within the room of the media
// column (`columnWidth` × `windowHeight`), then narrowed to the bubble's maximum width.
media::MediaFrame chatImageBubbleFrame(const std::optional<ChatMedia> &media, double columnWidth, double windowHeight,
                                       double maxWidth);

} // namespace orvane
