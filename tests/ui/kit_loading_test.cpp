/*
 * Checks a loading spinner first as plain geometry and colours, then as a widget.
 * StarOrbitFrame::at turns a canvas size and a time t into stroke, radius, angles and dot
 * positions, and paintStarOrbit draws for the same inputs. Angles are in radians with y pointing
 * down, so -π/2 is the top. The widget tests set a motion gate to get either a still frame or a
 * running animation.
 */
#include "ui/kit/ovix_loading.h"
#include "ui/theme/app_colors.h"

#include <QImage>
#include <QPainter>
#include <QVariantAnimation>
#include <gtest/gtest.h>
#include <cmath>
#include <numbers>

namespace orvane {
namespace {

constexpr double kOrbitPi = std::numbers::pi;
constexpr double kOrbitEps = 1e-9;

// The angle folded into [0, 2π).
double folded(double angle)
{
    const double turn = 2 * kOrbitPi;
    // fmod keeps the sign of its dividend, so a negative angle needs the added turn: -π/2 becomes
    // 3π/2. The outer fmod brings angles that were already positive back below 2π.
    return std::fmod(std::fmod(angle, turn) + turn, turn);
}

TEST(KitLoadingGeometry, StrokeAndRingBySide)
{
    // The numbers fit a stroke of 9 % of the side, at least 2, and a radius of side / 2 - 1.25 *
    // stroke. Side 32 gives 2.88 and 16 - 3.6 = 12.4. Side 20 would give 1.8, is raised to 2, and
    // leaves 10 - 2.5 = 7.5.
    const struct
    {
        OvixLoadingSize size;
        double stroke;
        double radius;
    } cases[] = {
        {OvixLoadingSize::small, 2, 7.5},
        {OvixLoadingSize::medium, 2.88, 12.4},
        {OvixLoadingSize::large, 4.32, 18.6},
    };
    for (const auto &c : cases) {
        const int side = ovixLoadingSide(c.size);
        const StarOrbitFrame f = StarOrbitFrame::at(QSizeF(side, side), 0);
        EXPECT_NEAR(f.stroke, c.stroke, kOrbitEps) << toString(c.size).toStdString();
        EXPECT_NEAR(f.radius, c.radius, kOrbitEps) << toString(c.size).toStdString();
        EXPECT_TRUE(f.drawable());
    }
    // The shorter side rules a canvas that is not square.
    EXPECT_NEAR(StarOrbitFrame::at(QSizeF(48, 20), 0).radius, 7.5, kOrbitEps);
}

TEST(KitLoadingGeometry, SideOfFiveOrLessDrawsNothing)
{
    // With the stroke at its least value of 2 the radius is side / 2 - 2.5. That is 0 at side 5
    // and 0.5 at side 6, the first whole side that draws.
    for (const double side : {5.0, 3.0, 0.0}) {
        EXPECT_FALSE(StarOrbitFrame::at(QSizeF(side, side), 0.3).drawable()) << side;
        QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintStarOrbit(painter, QSizeF(side, side), 0.3, OvixLoadingTones::mono(Qt::black));
        painter.end();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << side;
    }
    EXPECT_TRUE(StarOrbitFrame::at(QSizeF(6, 6), 0).drawable());
}

TEST(KitLoadingGeometry, ArcBreathesAndTurns)
{
    // The sweep grows from 0.35π at t = 0 to 1.25π at t = 0.5 and is halfway, at 0.8π, in between.
    // Starts are compared after folding, because the angle may have gone through whole turns.
    const struct
    {
        double t;
        double sweep;
        double start; // folded
    } cases[] = {
        {0, 0.35 * kOrbitPi, 1.5 * kOrbitPi},   // at the top
        {0.5, 1.25 * kOrbitPi, 1.5 * kOrbitPi}, // the top again
        {0.25, 0.8 * kOrbitPi, 0.5 * kOrbitPi}, // the bottom
    };
    for (const auto &c : cases) {
        const StarOrbitFrame f = StarOrbitFrame::at(QSizeF(48, 48), c.t);
        EXPECT_NEAR(f.sweep, c.sweep, kOrbitEps) << c.t;
        EXPECT_NEAR(folded(f.start), c.start, kOrbitEps) << c.t;
    }
    // At t = 0 the head sits at the end of the arc, the satellite straight below the centre.
    const StarOrbitFrame f = StarOrbitFrame::at(QSizeF(48, 48), 0);
    // Start plus sweep, -π/2 + 0.35π = -0.15π, which is to the right of the centre and a little
    // above it.
    const double end = -kOrbitPi / 2 + 0.35 * kOrbitPi;
    EXPECT_NEAR(f.head.x(), 24 + f.radius * std::cos(end), kOrbitEps);
    EXPECT_NEAR(f.head.y(), 24 + f.radius * std::sin(end), kOrbitEps);
    EXPECT_NEAR(f.satellite.x(), 24, kOrbitEps);
    EXPECT_NEAR(f.satellite.y(), 24 + 0.42 * f.radius, kOrbitEps);
}

TEST(KitLoadingTones, MonoAndBrand)
{
    const OvixLoadingTones white = OvixLoadingTones::mono(Qt::white);
    // Tones differ in alpha alone; here 0.16 * 255 = 40.8 is rounded to 41.
    EXPECT_EQ(white.track.alpha(), qRound(0.16 * 255));
    EXPECT_EQ(white.tail.alpha(), 0);
    EXPECT_EQ(white.body.alpha(), qRound(0.7 * 255));
    EXPECT_EQ(white.head.alpha(), 255);
    EXPECT_EQ(white.satellite.alpha(), qRound(0.6 * 255));
    // The tail is missing from this list: it is fully transparent, and its colour part is not
    // checked.
    for (const QColor &tone : {white.track, white.body, white.head, white.satellite})
        EXPECT_EQ(tone.rgb(), QColor(Qt::white).rgb());

    EXPECT_EQ(OvixLoadingTones::brand(SkinPalette::dark()).body.rgba(), SkinPalette::dark().accentText.rgba());
    EXPECT_EQ(OvixLoadingTones::brand(SkinPalette::snow()).body.rgba(), 0xFF2F6B49u);
    EXPECT_FALSE(OvixLoadingTones::brand(SkinPalette::dark()) == OvixLoadingTones::brand(SkinPalette::snow()));
}

TEST(KitLoadingWidget, StillFrameWithoutMotion)
{
    OvixLoading still(SkinPalette::snow(), OvixLoadingSize::medium);
    // The gate is set before show(), because showing is what starts the animation.
    still.setMotionGate([] { return false; });
    still.show();
    EXPECT_FALSE(still.ticking());
    EXPECT_NEAR(still.progress(), OvixLoading::kStillFrame, 1e-3);

    OvixLoading moving(SkinPalette::snow(), OvixLoadingSize::medium);
    moving.setMotionGate([] { return true; });
    EXPECT_FALSE(moving.ticking()); // not shown yet
    moving.show();
    EXPECT_TRUE(moving.ticking());
    EXPECT_EQ(moving.animation().duration(), OvixLoading::kPeriodMillis);
    // In Qt a loop count of -1 repeats until stopped.
    EXPECT_EQ(moving.animation().loopCount(), -1);
    EXPECT_EQ(moving.size(), QSize(32, 32));
    EXPECT_EQ(moving.accessibleName(), QStringLiteral("加载中"));
}

TEST(KitLoadingWidget, MonoFollowsTheIconColour)
{
    OvixLoading loading(SkinPalette::dark(), OvixLoadingSize::small);
    loading.setMotionGate([] { return false; });
    // Takes the place of the side that belongs to the small size.
    loading.setSideOverride(18);
    EXPECT_EQ(loading.size(), QSize(18, 18));
    loading.setMono(true, QColor(Qt::white));
    EXPECT_TRUE(loading.tones() == OvixLoadingTones::mono(Qt::white));
    // Mono without a colour falls back to the accent. Turning mono off brings back the tones of
    // the palette given at construction.
    loading.setMono(true);
    EXPECT_TRUE(loading.tones() == OvixLoadingTones::mono(OvixColors::accent()));
    loading.setMono(false);
    EXPECT_TRUE(loading.tones() == OvixLoadingTones::brand(SkinPalette::dark()));
}

} // namespace
} // namespace orvane
