/*
 * Works out bubble widths and picture or video frames from the media's size and the room on offer.
 * Room that is negative, infinite or NaN counts as zero for cards, voice bubbles and frames. In
 * the frame functions zero height then means no height limit, while zero width gives an empty
 * frame.
 */
#include "media/media_geometry.h"

#include <algorithm>
#include <cmath>

namespace orvane::media {
namespace {

double positiveOrZero(double x) { return std::isfinite(x) && x > 0 ? x : 0; }

} // namespace

double clampMediaWidth(double width, double max)
{
    if (std::isfinite(max) && max > 0 && width > max)
        return max;
    return width < 0 ? 0 : width;
}

double mediaCardWidth(double available)
{
    const double p = positiveOrZero(available);
    return p == 0 ? 0 : 0.72 * p;
}

double audioBubbleWidth(double seconds, double available)
{
    const double p = positiveOrZero(available);
    if (p == 0)
        return 0;
    // With 500 available, 10 s gives 500 * 0.20 = 100 and 60 s reaches the cap of 300.
    return std::clamp(p * (0.12 + 0.008 * std::max(seconds, 0.0)), 0.12 * p, 0.6 * p);
}

MediaFrame imageFrameSize(double width, double height, double availableWidth, double availableHeight)
{
    const double maxW = 0.65 * positiveOrZero(availableWidth);
    const double maxH = 0.6 * positiveOrZero(availableHeight);
    if (width < 1 || height < 1) {
        // An unknown picture gets a square, cut to the height limit: room of 1000 x 500 gives 650
        // x 300, marked cropped.
        const double side = maxH > 0 ? std::min(maxW, maxH) : maxW;
        return {maxW, side, side + 0.5 < maxW};
    }
    const double w = std::min(maxW, width);
    const double h = height * w / width;
    // A tall picture keeps its width and loses height: 400 x 2000 in room of 1000 x 1000 becomes
    // 400 x 600.
    if (maxH > 0 && h > maxH)
        return {w, maxH, true};
    return {w, h, false};
}

MediaFrame videoFrameSize(double width, double height, double availableWidth, double availableHeight)
{
    const double maxW = 0.65 * positiveOrZero(availableWidth);
    const double maxH = 0.5 * positiveOrZero(availableHeight);
    if (width < 1 || height < 1) {
        const double h = maxW * 9 / 16;
        if (maxH > 0 && h > maxH)
            return {16 * maxH / 9, maxH, false};
        return {maxW, h, false};
    }
    const double w = std::min(maxW, width);
    const double h = w * height / width;
    // A video is scaled down whole instead: 400 x 2000 in the same room becomes 100 x 500.
    if (maxH > 0 && h > maxH)
        return {width * maxH / height, maxH, false};
    return {w, h, false};
}

MediaFrame clampMediaFrame(const MediaFrame &frame, double maxWidth)
{
    if (!std::isfinite(maxWidth) || maxWidth <= 0 || frame.width <= maxWidth)
        return frame;
    return {maxWidth, frame.height * maxWidth / frame.width, frame.cropped};
}

} // namespace orvane::media
