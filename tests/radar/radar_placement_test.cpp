/*
 * Checks how people are placed on a radar disc from an id and a distance in metres. The id is
 * hashed to a seed, the distance gives a base radius, and the seed shifts that radius slightly and
 * picks the angle. Whole maps are then built nearest person first, so a later placement has to
 * give way to those already on the disc. Most checks compare complete maps, because the result
 * must depend on the set of records and not on their order.
 */
#include "radar/radar_placement.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace orvane {
namespace {

double length(QPointF p) { return std::hypot(p.x(), p.y()); }

TEST(RadarPlacement, SeedIsTheThirtyOneBitFnvOfTheCodeUnits)
{
    EXPECT_EQ(radarSeed(QStringLiteral("abc")), 440920331u);
    // With no code unit to fold in, the 32-bit FNV offset basis comes back as it is. It has bit 31
    // set, so the bound below 2^31 holds for non-empty text only.
    EXPECT_EQ(radarSeed(QString()), 0x811C9DC5u);
    // Every non-empty text stays below 2^31, including code units above the Latin range.
    for (const QString &text : {QStringLiteral("雷达"), QStringLiteral("\U0001F600"), QString(200, QChar(0xFFFF))})
        EXPECT_LT(radarSeed(text), 0x80000000u) << text.toStdString();
}

TEST(RadarPlacement, DistanceIsClampedToTheHundredMetreDisc)
{
    // The radius grows linearly from 0.5 at 0 m to 0.92 at 100 m: 50 m gives 0.5 + 0.42 * 0.5 =
    // 0.71. Outside that range the distance is clamped first.
    const struct
    {
        qint64 metres;
        double radius;
    } cases[] = {{0, 0.5}, {-40, 0.5}, {50, 0.71}, {100, 0.92}, {250, 0.92}};
    for (const auto &c : cases)
        EXPECT_NEAR(radarRadiusForDistance(c.metres), c.radius, 1e-12) << c.metres;

    // Whole maps too: 250 m places as 100 m, a negative distance as 0.
    EXPECT_EQ(radarBlipOffsets({{QStringLiteral("far"), 250}}), radarBlipOffsets({{QStringLiteral("far"), 100}}));
    EXPECT_EQ(radarBlipOffsets({{QStringLiteral("odd"), -3}}), radarBlipOffsets({{QStringLiteral("odd"), 0}}));
}

TEST(RadarPlacement, TheFirstPersonSitsAtTheirBaseRadiusAndAngle)
{
    // "abc": seed 440920331 → jitter (4409 % 100) / 100 − 0.5 = −0.41, angle 20331 / 100000 turns.
    const QPointF at = radarPlace({QStringLiteral("abc"), 50}, {});
    // The jitter is scaled by 0.024, so it moves the radius from 0.71 to 0.70016 here. The empty
    // list of taken spots means no ring search can move the point further.
    const double radius = 0.71 - 0.41 * 0.024;
    const double angle = 0.20331 * 2 * std::numbers::pi;
    EXPECT_NEAR(at.x(), radius * std::cos(angle), 1e-9);
    EXPECT_NEAR(at.y(), radius * std::sin(angle), 1e-9);
    // The nearest person is the first placed, whatever else the reply holds.
    const RadarOffsets map =
        radarBlipOffsets({{QStringLiteral("zz"), 90}, {QStringLiteral("abc"), 50}, {QStringLiteral("yy"), 70}});
    EXPECT_EQ(map.value(QStringLiteral("abc")), at);
}

TEST(RadarPlacement, RingsStepOutwardsUntilTheOuterBound)
{
    // Rings are 0.045 apart. From 0.90 the next step would be 0.945, so it is cut to 0.92 and ends
    // the list. From 0.5 the list stops at eight rings, although 0.86 would still fit inside the
    // bound.
    const struct
    {
        double base;
        QList<double> radii;
    } cases[] = {
        {0.92, {0.92}},
        {0.90, {0.90, 0.92}},
        {0.5, {0.5, 0.545, 0.59, 0.635, 0.68, 0.725, 0.77, 0.815}},
    };
    for (const auto &c : cases) {
        const QList<double> radii = radarRingRadii(c.base);
        ASSERT_EQ(radii.size(), c.radii.size()) << c.base;
        for (qsizetype i = 0; i < radii.size(); ++i)
            EXPECT_NEAR(radii[i], c.radii[i], 1e-12) << c.base << " ring " << i;
    }
}

TEST(RadarPlacement, ARepeatedIdTakesTheLaterRecord)
{
    const RadarOffsets twice = radarBlipOffsets({{QStringLiteral("u1"), 10}, {QStringLiteral("u2"), 40},
                                                 {QStringLiteral("u1"), 95}});
    EXPECT_EQ(twice.size(), 2);
    EXPECT_EQ(twice, radarBlipOffsets({{QStringLiteral("u2"), 40}, {QStringLiteral("u1"), 95}}));
    // Rules out the other reading, in which the first record of u1, at 10 m, would win.
    EXPECT_NE(twice, radarBlipOffsets({{QStringLiteral("u2"), 40}, {QStringLiteral("u1"), 10}}));
}

TEST(RadarPlacement, InputOrderDoesNotMatter)
{
    // Thirty ids share the distances 0, 20, 40 and 60 m, so sorting by distance alone would leave
    // ties in input order and the shuffled maps would differ.
    QList<RadarBlipRecord> records;
    for (int i = 0; i < 30; ++i)
        records.append({QStringLiteral("p%1").arg(i), qint64(i % 4) * 20}); // many equal distances
    const RadarOffsets expected = radarBlipOffsets(records);
    // A fixed seed makes the five shuffles the same on each run, so a failing round can be
    // repeated.
    QRandomGenerator random(7);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(records.begin(), records.end(), random);
        EXPECT_EQ(radarBlipOffsets(records), expected) << "round " << round;
    }
}

TEST(RadarPlacement, PeopleKeepTheirGapWhileThereIsRoomAndACrowdedDiscKeepsEveryone)
{
    const RadarOffsets few = radarBlipOffsets(
        {{QStringLiteral("a"), 10}, {QStringLiteral("b"), 10}, {QStringLiteral("c"), 12}, {QStringLiteral("d"), 80}});
    const QList<QPointF> spots = few.values();
    for (qsizetype i = 0; i < spots.size(); ++i) {
        // Each pair is measured once. The tolerance is added to the measured distance, so a pair
        // short of the gap by rounding alone still passes.
        for (qsizetype j = i + 1; j < spots.size(); ++j)
            EXPECT_GE(length(spots[i] - spots[j]) + kRadarGapTolerance, kRadarMinGap);
    }

    QList<RadarBlipRecord> crowd;
    for (int i = 0; i < 60; ++i)
        crowd.append({QStringLiteral("c%1").arg(i), 5});
    // Sixty people at one distance compete for the same few rings. The gap is not checked here,
    // only that nobody is dropped and that each point stays between the inner and outer bounds.
    const RadarOffsets crowded = radarBlipOffsets(crowd);
    EXPECT_EQ(crowded.size(), 60);
    for (auto it = crowded.cbegin(); it != crowded.cend(); ++it) {
        EXPECT_GE(length(*it), kRadarInnerBound - 1e-9) << it.key().toStdString();
        EXPECT_LE(length(*it), kRadarOuterBound + 1e-9) << it.key().toStdString();
    }
}

TEST(RadarPlacement, OnlyTheNearestHundredArePlaced)
{
    // The input runs from farthest to nearest. Taking the first hundred records as given would
    // keep n000 and lose n129, so the two lookups below show that the cut is made by distance.
    QList<RadarBlipRecord> many;
    for (int i = 0; i < 130; ++i)
        many.append({QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0')), qint64(130 - i)});
    const RadarOffsets placed = radarBlipOffsets(many);
    EXPECT_EQ(placed.size(), kRadarMostPlaced);
    EXPECT_TRUE(placed.contains(QStringLiteral("n129"))); // 1 m
    EXPECT_FALSE(placed.contains(QStringLiteral("n000"))); // 130 m, among the farthest
}

} // namespace
} // namespace orvane
