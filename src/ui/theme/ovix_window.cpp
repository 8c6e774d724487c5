/*
 * Answers size questions for the portrait layout with pure arithmetic; the widget overloads
 * measure the top-level window, not the widget itself.
 */
#include "ui/theme/ovix_window.h"

#include <QWidget>
#include <cmath>
#include <limits>

namespace orvane {

double OvixWindow::portraitMaxWidth(double width)
{
    // NaN fails every comparison, so without its own test it would come out unbounded. 600 gives
    // 390, 599 gives infinity.
    if (std::isnan(width) || width >= kCompactBelow)
        return kPortraitWidth;
    return std::numeric_limits<double>::infinity();
}

double OvixWindow::portraitMaxWidthOf(const QWidget &widget)
{
    return portraitMaxWidth(widget.window()->width());
}

bool OvixWindow::isCompactWindow(double width)
{
    return width < kCompactBelow;
}

bool OvixWindow::isCompactWindow(const QWidget &widget)
{
    return isCompactWindow(widget.window()->width());
}

double OvixWindow::textRowHeight(double textScale)
{
    return textScale > 1 ? kRowHeight * textScale : kRowHeight;
}

double composerGestureGuard(const MediaInsets &media)
{
    // The keyboard already lifts the page.
    if (media.viewInsetBottom > 0)
        return 0;
    // A gesture inset of 34 with 20 already padded leaves 14.
    const double extra = media.systemGestureInsetBottom - media.paddingBottom;
    return std::isfinite(extra) && extra > 0 ? extra : 0;
}

} // namespace orvane
