#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <cstdint>

class QPainter;

namespace orvane {

inline constexpr int kRadarDiscSide = 280;
inline constexpr int kRadarSweepMs = 4000;
inline constexpr int kRadarFloatMs = 3200;
inline constexpr double kRadarSweepWedge = 0.55; // radians behind the hand
inline constexpr double kRadarPixelsPerUnit = 110;
inline constexpr double kRadarBlipBox = 44;
inline constexpr double kRadarFloatAmplitude = 2.5;

// Where the disc's parts go in an area of `size` at sweep value `sweep` (turns; only its
// fraction counts).
struct RadarDiscGeometry
{
    QPointF centre;
    double radius = 0;       // half the shorter side − 6
    QList<double> rings;     // the three ring radii, outermost first
    double sweepStart = 0;   // radians, y down
    double sweepEnd = 0;     // the hand's angle
    QPointF handEnd;
    double labelTop = 0;     // the top of "100 米"
};
RadarDiscGeometry radarDiscGeometry(QSizeF size, double sweep);

// The float phase of a blip (0..1): the float value shifted by the person's seed, 0 when
// motion is reduced.
double radarBlipPhase(double floatValue, std::uint32_t seed, bool reducedMotion);
// The top left of a blip's 44 × 44 box on the 280 px disc for its offset (disc units).
QPointF radarBlipBoxTopLeft(QPointF offset, double phase);
// The opacity and scale of a blip whose appear/leave value is `value`.
double radarBlipOpacity(double value);
double radarBlipScale(double value);

// Draws the disc: the dark face, three rings, the sweep wedge with its hand and "100 米".
class RadarDiscPainter
{
public:
    static void paint(QPainter &painter, QSizeF size, double sweep);
};

} // namespace orvane
