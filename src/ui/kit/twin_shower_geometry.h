#pragma once

#include "ui/theme/app_colors.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <optional>

class QPainterPath;

namespace orvane {

namespace TwinShowerMetrics {
inline constexpr double kDockBelowWidth = 600;
inline constexpr double kCardWidth = 390;
inline constexpr double kRadius = 12;
inline constexpr int kOpenMillis = 300;
inline constexpr double kCloseSide = 44;
inline constexpr double kEnterOffset = 20;
inline constexpr double kEnterScale = 0.95;
} // namespace TwinShowerMetrics

struct TwinShowerRadii
{
    double topLeft = 0;
    double topRight = 0;
    double bottomRight = 0;
    double bottomLeft = 0;
    bool operator==(const TwinShowerRadii &) const = default;
};

// Narrow windows dock the sheet to the bottom edge; a width that is not a number does not.
bool twinShowerDocks(double windowWidth);

// The given radii, else the top corners only when docked and all four when centred.
TwinShowerRadii twinShowerRadii(bool docked, const std::optional<TwinShowerRadii> &given = std::nullopt);

// The card's width for the width available to it: all of it when docked, at most 390 when
// centred, 390 when it is unbounded or not a number.
double twinShowerCardWidth(double available, bool docked);

// Where the card rests in an area: its width as above, its height its natural one but no
// more than the area's; docked at the bottom centre, else in the centre.
QRectF twinShowerCardRect(QSizeF area, bool docked, double naturalHeight);

QColor twinShowerBarrierColor(ThemeBrightness brightness);

// One frame of the opening motion for the route's animation value (linear, 0..1).
struct TwinShowerEnterFrame
{
    double t = 1; // the eased value
    double offsetY = 0;
    double scale = 1;
    double opacity = 1;
    QPointF origin; // what the scale keeps in place, in card coordinates
    // Card coordinates to where the card is drawn this frame.
    QTransform transform() const;
};
TwinShowerEnterFrame twinShowerEnterFrame(double animationValue, bool docked, QSizeF card);

// The path of a rectangle with its own radius per corner.
QPainterPath twinShowerShape(const QRectF &rect, const TwinShowerRadii &radii);

} // namespace orvane
