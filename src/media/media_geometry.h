#pragma once

namespace orvane::media {

// The display frame of an image or video bubble, in logical pixels. A cropped image is
// drawn top-aligned and fitted to the width; otherwise it is centred and wholly contained.
struct MediaFrame
{
    double width = 0;
    double height = 0;
    bool cropped = false;
    bool operator==(const MediaFrame &) const = default;
};

double clampMediaWidth(double width, double max);
// Location, contact-card and file cards.
double mediaCardWidth(double available);
// Grows with the clip's length up to a cap reached at 60 s.
double audioBubbleWidth(double seconds, double available);

// Pixel sizes below 1 count as unknown; available sizes are the room the bubble layout offers.
MediaFrame imageFrameSize(double width, double height, double availableWidth, double availableHeight);
MediaFrame videoFrameSize(double width, double height, double availableWidth, double availableHeight);
MediaFrame clampMediaFrame(const MediaFrame &frame, double maxWidth);

} // namespace orvane::media
