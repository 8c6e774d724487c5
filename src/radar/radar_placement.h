#pragma once

#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>
#include <cstdint>

namespace orvane {

// One person to place on the radar disc.
struct RadarBlipRecord
{
    QString accid;
    qint64 distanceM = 0;

    bool operator==(const RadarBlipRecord &) const = default;
};

// Offsets are in disc units: (0, 0) is the centre, 1.0 one unit (110 px on the page), y down.
using RadarOffsets = QHash<QString, QPointF>;

inline constexpr double kRadarInnerBound = 0.5;
inline constexpr double kRadarOuterBound = 0.92;
inline constexpr double kRadarJitterScale = 0.024;
inline constexpr double kRadarRingStep = 0.045;
inline constexpr int kRadarRingCount = 8;
inline constexpr double kRadarMinGap = 51.0 / 110.0;
inline constexpr double kRadarAngularMargin = 1.02;
inline constexpr double kRadarGapTolerance = 1e-6;
// Placement grows with the square of the count: a reply with more people places only the
// nearest ones.
inline constexpr int kRadarMostPlaced = 100;

// A 31-bit FNV-1a over the UTF-16 code units; stable across runs, so a person keeps a spot.
std::uint32_t radarSeed(const QString &text);

// 0.5 at 0 m growing to 0.92 at 100 m and beyond.
double radarRadiusForDistance(qint64 distanceM);

// The ring radii tried for a base radius, innermost first: steps outwards until the outer
// bound is reached.
QList<double> radarRingRadii(double base);

// Where one person goes given the offsets handed out before: the first spot around their own
// angle that keeps the minimum gap, else the spot with the largest gap.
QPointF radarPlace(const RadarBlipRecord &record, const QList<QPointF> &placed);

// Everyone's offset (the later record of a repeated id wins), nearest first; at most
// kRadarMostPlaced people get one.
RadarOffsets radarBlipOffsets(const QList<RadarBlipRecord> &records);

} // namespace orvane
