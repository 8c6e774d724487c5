/*
 * Sizes an image bubble from the picture's recorded pixels and clamps the result to a maximum
 * width.
 */
#include "chat/media/chat_image_frame.h"

namespace orvane {

media::MediaFrame chatImageBubbleFrame(const std::optional<ChatMedia> &media, double columnWidth, double windowHeight,
                                       double maxWidth)
{
    // Missing media or dimensions are passed on as 0.
    const double width = media ? media->width.value_or(0) : 0;
    const double height = media ? media->height.value_or(0) : 0;
    return media::clampMediaFrame(media::imageFrameSize(width, height, columnWidth, windowHeight), maxWidth);
}

} // namespace orvane
