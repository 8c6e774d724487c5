/*
 * Moves and shrinks a saved frame so that it can be reached on the current screens. It looks first
 * for a screen that shows enough of the caption strip, and failing that takes the one nearest to
 * the frame's centre. The size is then cut to that screen, though not below the minimum, and the
 * position clamped into it.
 */
#include "desktop/window/dsk_screen_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane {

namespace {

constexpr double kCaptionStrip = 32; // the height of the caption the user drags by
constexpr double kGripWidth = 80;    // how much of it must show on one screen
constexpr double kGripHeight = 16;

// Zero inside the rectangle; a point 30 to the left of it and 40 above gives 50.
double distanceToRect(const QPointF &point, const QRectF &rect)
{
    const double dx = std::max({rect.left() - point.x(), 0.0, point.x() - rect.right()});
    const double dy = std::max({rect.top() - point.y(), 0.0, point.y() - rect.bottom()});
    return std::hypot(dx, dy);
}

// A start of 1800 with length 800 on a screen from 0 to 1920 becomes 1120. The first test also
// keeps the clamp's lower bound from passing its upper one.
double fitSpan(double start, double length, double screenStart, double screenLength)
{
    if (length >= screenLength)
        return screenStart;
    return std::clamp(start, screenStart, screenStart + screenLength - length);
}

} // namespace

DskWindowFrame dskFitFrameToScreens(const DskWindowFrame &frame, const QList<QRectF> &screens)
{
    if (screens.isEmpty())
        return frame;
    const QRectF strip(frame.x, frame.y, frame.width, std::min(kCaptionStrip, frame.height));
    const QRectF *home = nullptr;
    for (const QRectF &screen : screens) {
        const QRectF shown = screen.intersected(strip);
        if (shown.width() >= kGripWidth && shown.height() >= kGripHeight) {
            home = &screen;
            break;
        }
    }
    const bool reachable = home != nullptr;
    if (!home) {
        const QPointF centre(frame.x + frame.width / 2, frame.y + frame.height / 2);
        double best = std::numeric_limits<double>::infinity();
        for (const QRectF &screen : screens) {
            const double distance = distanceToRect(centre, screen);
            if (distance < best) {
                best = distance;
                home = &screen;
            }
        }
    }
    // A frame saved on a larger screen shrinks to this one, never below the window's minimum.
    DskWindowFrame fitted = frame;
    fitted.width = std::max(std::min(frame.width, home->width()), DskWindowFrame::kMinWidth);
    fitted.height = std::max(std::min(frame.height, home->height()), DskWindowFrame::kMinHeight);
    // A reachable frame that fits keeps its place even when part of it hangs off the screen; one
    // whose size had to change is also moved in.
    if (reachable && fitted.width == frame.width && fitted.height == frame.height)
        return frame;
    fitted.x = fitSpan(frame.x, fitted.width, home->x(), home->width());
    fitted.y = fitSpan(frame.y, fitted.height, home->y(), home->height());
    return fitted;
}

} // namespace orvane
