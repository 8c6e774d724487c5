/*
 * Works out where a sheet's card sits, how its outline runs and how it looks at each moment of
 * opening, as plain functions without state of their own beyond one constant curve. The window's
 * width first decides between docked and centred, and that choice then steers the card's width,
 * corners, position and the point it grows from.
 */
#include "ui/kit/twin_shower_geometry.h"

#include <QEasingCurve>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace orvane {

bool twinShowerDocks(double windowWidth)
{
    // The limit itself is not docked, nor is an unknown (NaN) width.
    return !std::isnan(windowWidth) && windowWidth < TwinShowerMetrics::kDockBelowWidth;
}

TwinShowerRadii twinShowerRadii(bool docked, const std::optional<TwinShowerRadii> &given)
{
    // Given radii win even when docked, so the bottom corners are then not squared.
    if (given)
        return *given;
    const double r = TwinShowerMetrics::kRadius;
    return docked ? TwinShowerRadii{r, r, 0, 0} : TwinShowerRadii{r, r, r, r};
}

double twinShowerCardWidth(double available, bool docked)
{
    if (!std::isfinite(available))
        return TwinShowerMetrics::kCardWidth;
    return docked ? available : std::min(available, TwinShowerMetrics::kCardWidth);
}

QRectF twinShowerCardRect(QSizeF area, bool docked, double naturalHeight)
{
    const double width = twinShowerCardWidth(area.width(), docked);
    // Caps the card at the area's height. In an area 600 high, a natural 300 gives top 150 centred
    // or 300 docked; a natural 900 gives height 600 and top 0 either way.
    const double height = std::isfinite(area.height()) ? std::min(naturalHeight, area.height()) : naturalHeight;
    const double left = (area.width() - width) / 2;
    const double top = docked ? area.height() - height : (area.height() - height) / 2;
    return QRectF(left, top, width, height);
}

QColor twinShowerBarrierColor(ThemeBrightness brightness)
{
    QColor colour(Qt::black);
    colour.setAlphaF(brightness == ThemeBrightness::dark ? 0.72f : 0.4f);
    return colour;
}

// QTransform applies the last call to a point first: move the origin to zero, scale, move back
// with the offset. With origin (200, 300), scale 0.9 and offsetY 20, the point (0, 0) lands at
// (20, 50).
QTransform TwinShowerEnterFrame::transform() const
{
    QTransform m;
    m.translate(origin.x(), origin.y() + offsetY);
    m.scale(scale, scale);
    m.translate(-origin.x(), -origin.y());
    return m;
}

TwinShowerEnterFrame twinShowerEnterFrame(double animationValue, bool docked, QSizeF card)
{
    // The standard "ease" curve.
    static const QEasingCurve ease = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1, 1));
        return curve;
    }();
    TwinShowerEnterFrame frame;
    frame.t = ease.valueForProgress(std::clamp(animationValue, 0.0, 1.0));
    frame.offsetY = TwinShowerMetrics::kEnterOffset * (1 - frame.t);
    frame.scale = TwinShowerMetrics::kEnterScale + (1 - TwinShowerMetrics::kEnterScale) * frame.t;
    frame.opacity = frame.t;
    // A docked card scales from the middle of its bottom edge, a centred one from its centre.
    frame.origin = docked ? QPointF(card.width() / 2, card.height()) : QPointF(card.width() / 2, card.height() / 2);
    return frame;
}

// Runs clockwise from the top left. Qt counts angles counter-clockwise from three o'clock, hence
// the sweeps of -90. With radius 16 on a 400 wide card at the origin, the top line ends at x = 384
// and the arc leads to (400, 16). A radius of 0 skips the arc and leaves a sharp corner.
QPainterPath twinShowerShape(const QRectF &r, const TwinShowerRadii &radii)
{
    QPainterPath path;
    const auto corner = [](double radius) { return 2 * std::max(0.0, radius); };
    path.moveTo(r.left() + radii.topLeft, r.top());
    path.lineTo(r.right() - radii.topRight, r.top());
    if (radii.topRight > 0)
        path.arcTo(QRectF(r.right() - corner(radii.topRight), r.top(), corner(radii.topRight), corner(radii.topRight)), 90, -90);
    path.lineTo(r.right(), r.bottom() - radii.bottomRight);
    if (radii.bottomRight > 0)
        path.arcTo(QRectF(r.right() - corner(radii.bottomRight), r.bottom() - corner(radii.bottomRight),
                          corner(radii.bottomRight), corner(radii.bottomRight)),
                   0, -90);
    path.lineTo(r.left() + radii.bottomLeft, r.bottom());
    if (radii.bottomLeft > 0)
        path.arcTo(QRectF(r.left(), r.bottom() - corner(radii.bottomLeft), corner(radii.bottomLeft), corner(radii.bottomLeft)),
                   270, -90);
    path.lineTo(r.left(), r.top() + radii.topLeft);
    if (radii.topLeft > 0)
        path.arcTo(QRectF(r.left(), r.top(), corner(radii.topLeft), corner(radii.topLeft)), 180, -90);
    path.closeSubpath();
    return path;
}

} // namespace orvane
