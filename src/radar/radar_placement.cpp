/*
 * Turns ids and distances into spots on the disc that do not overlap as long as there is room. The
 * distance sets the radius and a hash of the id sets the angle, so the same list gives the same
 * picture each time. radarBlipOffsets removes repeated ids, sorts, cuts the list and places people
 * one by one; radarPlace checks each candidate against the spots already taken.
 */
#include "radar/radar_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

namespace orvane {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

double radarBaseRadius(const RadarBlipRecord &record, std::uint32_t seed)
{
    // Uses the digits above the five that set the angle. Seed 1234567890 has 67890 for the angle
    // and 45 here, so the jitter is -0.05 and the radius shrinks by 0.0012.
    const double jitter = double((seed / 100000) % 100) / 100.0 - 0.5;
    return std::clamp(radarRadiusForDistance(record.distanceM) + jitter * kRadarJitterScale, kRadarInnerBound,
                      kRadarOuterBound);
}

// The candidate's smallest distance to a placed offset; the walk stops early once that falls to
// `floor` or below, where the candidate can no longer win (the value is then some distance at
// most `floor`).
double radarSmallestGap(QPointF candidate, const QList<QPointF> &placed, double floor)
{
    // Squares are compared to save a root per pair. A negative floor becomes -1, which no square
    // reaches, so the walk is complete; with nothing placed the result is infinite.
    const double floorSquared = floor < 0 ? -1 : floor * floor;
    double smallest = std::numeric_limits<double>::infinity();
    for (const QPointF &other : placed) {
        const double dx = candidate.x() - other.x();
        const double dy = candidate.y() - other.y();
        smallest = std::min(smallest, dx * dx + dy * dy);
        if (smallest <= floorSquared)
            break;
    }
    return std::sqrt(smallest);
}

} // namespace

std::uint32_t radarSeed(const QString &text)
{
    std::uint32_t h = 0x811C9DC5u;
    for (const QChar c : text)
        h = ((h ^ std::uint32_t(c.unicode())) * 16777619u) & 0x7FFFFFFFu;
    return h;
}

double radarRadiusForDistance(qint64 distanceM)
{
    const double clamped = double(std::clamp<qint64>(distanceM, 0, 100));
    return kRadarInnerBound + (kRadarOuterBound - kRadarInnerBound) * clamped / 100.0;
}

QList<double> radarRingRadii(double base)
{
    QList<double> radii;
    for (int ring = 0; ring < kRadarRingCount; ++ring) {
        const double h = base + ring * kRadarRingStep;
        // From 0.8 the radii are 0.8, 0.845, 0.89 and 0.92, the last one clamped from 0.935. From
        // 0.5 the ring count ends the list at 0.815.
        radii << std::clamp(h, kRadarInnerBound, kRadarOuterBound);
        if (h >= kRadarOuterBound)
            break;
    }
    return radii;
}

QPointF radarPlace(const RadarBlipRecord &record, const QList<QPointF> &placed)
{
    const std::uint32_t seed = radarSeed(record.accid);
    const double base = radarBaseRadius(record, seed);
    const double angle = double(seed % 100000) / 100000.0 * kTwoPi;
    std::optional<QPointF> best;
    double bestGap = -1;
    for (const double l : radarRingRadii(base)) {
        // Two points on a circle of radius l with an angle t between them are 2 * l * sin(t / 2)
        // apart; solved for the minimum gap, this gives the step, widened by 2%. At l = 0.5 it is
        // about 0.98 rad, so 7 candidates go round.
        const double step = 2 * l > kRadarMinGap
                                ? 2 * std::asin(std::clamp(kRadarMinGap / (2 * l), 0.0, 1.0)) * kRadarAngularMargin
                                : kTwoPi;
        const int count = std::max(1, int(std::ceil(kTwoPi / step)));
        for (int j = 0; j < count; ++j) {
            // 0, +1, -1, +2, -2, ...: nearest to the person's own angle first.
            const int k = j == 0 ? 0 : (j % 2 == 1 ? (j + 1) / 2 : -j / 2);
            const QPointF candidate(l * std::cos(angle + k * step), l * std::sin(angle + k * step));
            const double gap = radarSmallestGap(candidate, placed, bestGap);
            // The tolerance keeps rounding from rejecting a spot that is exactly the minimum gap
            // away.
            if (gap + kRadarGapTolerance >= kRadarMinGap)
                return candidate;
            if (gap > bestGap) {
                best = candidate;
                bestGap = gap;
            }
        }
    }
    if (best)
        return *best;
    return QPointF(base * std::cos(angle), base * std::sin(angle));
}

RadarOffsets radarBlipOffsets(const QList<RadarBlipRecord> &records)
{
    QHash<QString, qsizetype> at;
    QList<RadarBlipRecord> people;
    for (const RadarBlipRecord &record : records) {
        if (const auto seen = at.constFind(record.accid); seen != at.cend()) {
            // The later record takes the slot of the earlier one, so the index in at stays right.
            people[*seen] = record;
        } else {
            at.insert(record.accid, people.size());
            people << record;
        }
    }
    std::sort(people.begin(), people.end(), [](const RadarBlipRecord &a, const RadarBlipRecord &b) {
        if (a.distanceM != b.distanceM)
            return a.distanceM < b.distanceM;
        // Ids are unique by now, so this tie-break fixes the order completely and the order of the
        // input has no effect on the spots.
        return a.accid < b.accid;
    });
    if (people.size() > kRadarMostPlaced)
        people.resize(kRadarMostPlaced);
    RadarOffsets offsets;
    QList<QPointF> placed;
    placed.reserve(people.size());
    for (const RadarBlipRecord &person : std::as_const(people)) {
        // Nearer people choose first and later ones move around them, so a newcomer close by can
        // shift those further out.
        const QPointF offset = radarPlace(person, placed);
        placed << offset;
        offsets.insert(person.accid, offset);
    }
    return offsets;
}

} // namespace orvane
