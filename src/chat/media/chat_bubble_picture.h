#pragma once

#include <QImage>
#include <QSize>

namespace orvane {

// The corner radius of every picture frame of a row (image, video, location, avatar).
inline constexpr double kChatPictureCorner = 8;

// A picture made ready to be copied 1:1 into a frame of `frame` device pixels: scaled to
// cover it (centred; from the top when `cropped`, the frame keeping the picture's width), the
// corners rounded by `corner` logical pixels, at `ratio` device pixels per logical pixel.
// Safe on any thread. A null image when there is no picture or no frame.
QImage chatBubbleImage(const QImage &source, QSize frame, bool cropped, double corner, qreal ratio);

} // namespace orvane
