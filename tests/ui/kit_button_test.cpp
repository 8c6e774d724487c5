/*
 * Checks buttons from their plain style functions up to live widgets. The style tests pass
 * palettes and looks straight to the functions that yield colours, extent and radius; the fixture
 * tests build widgets on one theme and drive them with synthetic mouse and key events. Whether
 * motion is allowed is injected as a gate function, and where an end state matters the animation
 * time is set by hand instead of waited for. The last test lays out a bar of wrapping buttons and
 * checks positions in pixels.
 */
#include "ui/kit/batch_bar.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_loading.h"
#include "ui/kit/ovix_pressable.h"
#include "ui/theme/ovix_theme.h"

#include <QLabel>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// Fixed answers to the question whether motion is allowed, so the outcome does not depend on the
// settings of the machine that runs the tests.
const OvixMotionGate kButtonMotionOn = [] { return true; };
const OvixMotionGate kButtonMotionOff = [] { return false; };

struct ButtonColourCase
{
    OvixButtonVariant variant;
    bool dark;
    bool enabled;
    // Both colours are 0xAARRGGBB and are compared through QColor::rgba(), so alpha counts:
    // 0x00000000 is fully transparent, not black.
    QRgb background;
    QRgb foreground;
};

TEST(KitButtonStyle, ColoursByVariantAndState)
{
    // Disabled rows of the snow palette share the foreground 0xFF767676 whatever the variant.
    // Filled and tonal then also share the fill 0xFFF2F2F2, while outlined and text keep a
    // transparent background in both states.
    const ButtonColourCase cases[] = {
        {OvixButtonVariant::filled, false, true, 0xFF2F6B49, 0xFFFFFFFF},
        {OvixButtonVariant::filled, false, false, 0xFFF2F2F2, 0xFF767676},
        {OvixButtonVariant::filled, true, false, 0xFF2A2A2A, 0xFF868686},
        {OvixButtonVariant::tonal, false, true, 0xFFE8F3E8, 0xFF2F6B49},
        {OvixButtonVariant::tonal, true, true, 0xFF1A2F24, 0xFF5AAD80},
        {OvixButtonVariant::tonal, false, false, 0xFFF2F2F2, 0xFF767676},
        {OvixButtonVariant::outlined, true, true, 0x00000000, 0xFF5AAD80},
        {OvixButtonVariant::outlined, false, false, 0x00000000, 0xFF767676},
        {OvixButtonVariant::text, false, true, 0x00000000, 0xFF2F6B49},
        {OvixButtonVariant::text, false, false, 0x00000000, 0xFF767676},
    };
    for (const auto &c : cases) {
        const SkinPalette &palette = c.dark ? SkinPalette::dark() : SkinPalette::snow();
        const OvixButtonColours colours = ovixButtonColours(palette, {c.variant}, c.enabled);
        // Names the row in a failure message, since the same three checks run for the whole table.
        const std::string what = toString(c.variant).toStdString() + (c.dark ? " dark" : " snow") + (c.enabled ? "" : " disabled");
        EXPECT_EQ(colours.background.rgba(), c.background) << what;
        EXPECT_EQ(colours.foreground.rgba(), c.foreground) << what;
        // The outline is an optional: set for the outlined variant, enabled or not, and empty for
        // the others.
        EXPECT_EQ(colours.outline.has_value(), c.variant == OvixButtonVariant::outlined) << what;
    }
}

TEST(KitButtonStyle, GivenColoursAndOutline)
{
    OvixButtonLook look{OvixButtonVariant::outlined};
    look.background = QColor(Qt::red);
    look.foreground = QColor(Qt::blue);
    const OvixButtonColours enabled = ovixButtonColours(SkinPalette::snow(), look, true);
    EXPECT_EQ(enabled.background.alpha(), 0); // a given background is ignored
    ASSERT_TRUE(enabled.outline);
    // rgb() reports alpha as 255, so this compares the colour without its transparency. The alpha
    // is checked by itself next: 0.6 * 255 = 153.
    EXPECT_EQ(enabled.outline->rgb(), QColor(Qt::blue).rgb());
    EXPECT_EQ(enabled.outline->alpha(), qRound(0.6 * 255));
    // Once disabled, the given blue no longer reaches the outline; on the dark palette it is an
    // opaque 0xFF111111.
    EXPECT_EQ(ovixButtonColours(SkinPalette::dark(), look, false).outline->rgba(), 0xFF111111u);

    // The red that the outlined variant ignored takes effect as soon as the variant is filled, but
    // not while disabled: then the fill is the same grey as for a button without given colours.
    look.variant = OvixButtonVariant::filled;
    EXPECT_EQ(ovixButtonColours(SkinPalette::snow(), look, true).background, QColor(Qt::red));
    EXPECT_EQ(ovixButtonColours(SkinPalette::snow(), look, false).background.rgba(), 0xFFF2F2F2u);
}

TEST(KitButtonStyle, ExtentAndRadius)
{
    // The rows fit content width plus side padding, with the height as the least width. Small: 60
    // + 32 = 92, and an empty content's 32 is raised to 40. Medium: 60 + 48 = 108. A given width
    // of 180 replaces the computed one and leaves the height at 48.
    const struct
    {
        OvixButtonLook look;
        QSizeF content;
        QSizeF extent;
    } cases[] = {
        {{OvixButtonVariant::filled, OvixButtonSize::small}, {0, 20}, {40, 40}},
        {{OvixButtonVariant::filled, OvixButtonSize::medium}, {0, 20}, {48, 48}},
        {{OvixButtonVariant::filled, OvixButtonSize::small}, {60, 20}, {92, 40}},
        {{OvixButtonVariant::text, OvixButtonSize::medium}, {60, 20}, {108, 48}},
        {{OvixButtonVariant::filled, OvixButtonSize::medium, {}, {}, 180}, {60, 20}, {180, 48}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ovixButtonExtent(c.look, c.content), c.extent) << c.content.width();
    // Without a corner radius the ends are half circles, 48 / 2 = 24; a given radius replaces that
    // value.
    OvixButtonLook rounded;
    EXPECT_EQ(ovixButtonRadius(rounded, 48), 24);
    rounded.cornerRadius = 8;
    EXPECT_EQ(ovixButtonRadius(rounded, 48), 8);
}

class KitButtonTest : public ::testing::Test
{
protected:
    // Widgets are locals of the test bodies, so they are gone before this member is destroyed.
    OvixTheme theme = ovixSnowTheme();
};

// Motion is on here, so a scale that stays at 1.0 after the press is due to the missing action and
// not to the gate.
TEST_F(KitButtonTest, WithoutActionItIsDisabledAndStill)
{
    OvixButton button(theme, QStringLiteral("确定"), {OvixButtonVariant::filled, OvixButtonSize::small}, kButtonMotionOn);
    button.show();
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(button.colours().background.rgba(), 0xFFF2F2F2u);
    EXPECT_EQ(button.height(), 40);
    EXPECT_GE(button.width(), 40);
    // The checks stand between press and release because a press would show only in that span.
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_FALSE(button.pressable().pressed());
    EXPECT_EQ(button.pressable().effect().scale(), 1.0);
    QTest::mouseRelease(&button, Qt::LeftButton);
}

TEST_F(KitButtonTest, BusyKeepsColoursWidthAndIgnoresInput)
{
    OvixButton button(theme, QStringLiteral("登录"), {OvixButtonVariant::filled, OvixButtonSize::medium}, kButtonMotionOff);
    int runs = 0;
    button.setAction([&runs] { ++runs; });
    button.show();
    // Taken while idle, so the later comparison shows that the busy indicator does not change the
    // width.
    const int idleWidth = button.width();
    button.setBusy(true);
    // Dropping the action while busy must not turn the button grey. A button without action has
    // the fill 0xFFF2F2F2 in the test above; here it keeps the filled 0xFF2F6B49.
    button.setAction(nullptr);
    EXPECT_EQ(button.colours().background.rgba(), 0xFF2F6B49u);
    EXPECT_TRUE(button.busyIndicator().isVisible());
    EXPECT_EQ(button.busyIndicator().size(), QSize(18, 18));
    EXPECT_EQ(button.busyIndicator().geometry().center(), button.rect().center());
    EXPECT_TRUE(button.busyIndicator().tones() == OvixLoadingTones::mono(Qt::white));
    EXPECT_EQ(button.width(), idleWidth);

    // An action is in place again, so the zero runs below come from the busy state alone. After
    // setBusy(false) the same action runs on the next click.
    button.setAction([&runs] { ++runs; });
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(button.pressable().pressed());

    button.setBusy(false);
    EXPECT_FALSE(button.busyIndicator().isVisible());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
}

TEST_F(KitButtonTest, FixedAndExpandedWidths)
{
    OvixButtonLook fixed{OvixButtonVariant::filled, OvixButtonSize::medium};
    // A given width pins minimum and maximum to one value, so a layout can neither stretch nor
    // squeeze the button.
    fixed.width = 180;
    OvixButton button(theme, QStringLiteral("验证"), fixed, kButtonMotionOff);
    EXPECT_EQ(button.sizeHint(), QSize(180, 48));
    EXPECT_EQ(button.minimumWidth(), 180);
    EXPECT_EQ(button.maximumWidth(), 180);
    // Replaces the look of a live button: with the width cleared and expand set it grows sideways,
    // while the height stays capped at 48 and the radius at half of that.
    fixed.width.reset();
    fixed.expand = true;
    button.setLook(fixed);
    EXPECT_EQ(button.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(button.maximumHeight(), 48);
    EXPECT_EQ(button.cornerRadius(), 24);
}

TEST_F(KitButtonTest, PressShrinksAndDimsThenSpringsBack)
{
    QWidget target;
    target.resize(100, 40);
    OvixPressable press(&target, kButtonMotionOn);
    target.show();
    QTest::mousePress(&target, Qt::LeftButton);
    ASSERT_TRUE(press.shownPressed());
    // The same animation object serves press and release, so this reference is used for both: its
    // end value goes from 0.97 back to 1.0 and its curve is exchanged.
    const QVariantAnimation &scale = press.scaleAnimation();
    EXPECT_EQ(scale.duration(), OvixPressable::kMillis);
    EXPECT_EQ(scale.easingCurve(), OvixCurves::standard());
    EXPECT_EQ(scale.endValue().toDouble(), 0.97);
    EXPECT_EQ(press.opacityAnimation().endValue().toDouble(), 0.86);
    // Time moved by hand: the animations end where the press says.
    const_cast<QVariantAnimation &>(scale).setCurrentTime(OvixPressable::kMillis);
    // The accessors return const references, hence the casts. Setting the time to the full
    // duration applies the end value without an event loop.
    const_cast<QVariantAnimation &>(press.opacityAnimation()).setCurrentTime(OvixPressable::kMillis);
    EXPECT_DOUBLE_EQ(press.effect().scale(), 0.97);
    EXPECT_DOUBLE_EQ(press.effect().opacity(), 0.86);

    QTest::mouseRelease(&target, Qt::LeftButton);
    EXPECT_FALSE(press.pressed());
    EXPECT_EQ(scale.endValue().toDouble(), 1.0);
    EXPECT_EQ(scale.easingCurve(), OvixCurves::overshoot());
    EXPECT_GT(scale.easingCurve().valueForProgress(0.7), 1.0); // past full size before settling
}

TEST_F(KitButtonTest, PressHeldWhileDisabledIsReleased)
{
    QWidget target;
    OvixPressable press(&target, kButtonMotionOn);
    target.show();
    QTest::mousePress(&target, Qt::LeftButton);
    ASSERT_TRUE(press.pressed());
    // No release event is sent. Disabling alone has to clear the press and aim the scale at 1.0,
    // or the widget would stay shrunk.
    press.setEnabled(false);
    EXPECT_FALSE(press.pressed());
    EXPECT_FALSE(press.shownPressed());
    EXPECT_EQ(press.scaleAnimation().endValue().toDouble(), 1.0);
}

TEST_F(KitButtonTest, NothingMovesWithoutMotion)
{
    QWidget target;
    OvixPressable press(&target, kButtonMotionOff);
    target.show();
    QTest::mousePress(&target, Qt::LeftButton);
    // pressed() follows the input and shownPressed() the visible effect, so without motion the
    // first turns true while the second stays false.
    EXPECT_TRUE(press.pressed());
    EXPECT_FALSE(press.shownPressed());
    EXPECT_EQ(press.effect().scale(), 1.0);
    EXPECT_EQ(press.effect().opacity(), 1.0);
    EXPECT_NE(press.scaleAnimation().state(), QAbstractAnimation::Running);
}

TEST_F(KitButtonTest, SelectPopPlaysOnceOrNotAtAll)
{
    QWidget still;
    OvixSelectPop stillPop(&still, kButtonMotionOff);
    still.show();
    // Without motion the pop counts as started although its animation does not run, and the widget
    // stands at full size.
    EXPECT_TRUE(stillPop.started());
    EXPECT_EQ(stillPop.effect().scale(), 1.0);
    EXPECT_NE(stillPop.animation().state(), QAbstractAnimation::Running);

    QWidget popping;
    OvixSelectPop pop(&popping, kButtonMotionOn);
    EXPECT_FALSE(pop.started()); // waits until shown
    popping.show();
    EXPECT_EQ(pop.animation().state(), QAbstractAnimation::Running);
    EXPECT_EQ(pop.animation().duration(), OvixSelectPop::kMillis);
    EXPECT_EQ(pop.animation().startValue().toDouble(), OvixSelectPop::kStartScale);
    EXPECT_EQ(pop.animation().easingCurve(), OvixCurves::overshoot());
    // Showing is what starts the pop, so a second show would replay it if the start were not
    // remembered. The time is moved to the end first, because an animation still under way would
    // also be running.
    popping.hide();
    const_cast<QVariantAnimation &>(pop.animation()).setCurrentTime(OvixSelectPop::kMillis);
    popping.show();
    EXPECT_NE(pop.animation().state(), QAbstractAnimation::Running); // no replay
}

TEST_F(KitButtonTest, BatchBarCountAndWrappingActions)
{
    QList<QWidget *> actions;
    for (int i = 0; i < 6; ++i)
        actions.append(new OvixButton(theme, QStringLiteral("操作%1").arg(i), {OvixButtonVariant::tonal, OvixButtonSize::small}, kButtonMotionOff));
    OvixBatchBar bar(theme, QStringLiteral("teamBatchCount"), QStringLiteral("已选 3/10"), actions);
    // The height depends on how the actions wrap, so it is asked for the same width the bar is
    // given.
    bar.resize(240, bar.heightForWidth(240));
    bar.show();
    EXPECT_EQ(bar.countLabel()->objectName(), QStringLiteral("teamBatchCount"));
    EXPECT_EQ(bar.countLabel()->geometry().topLeft(), QPoint(OvixBatchBar::kPaddingX, OvixBatchBar::kPaddingY));
    // QRect::right() is left + width - 1, so adding 1 gives the first pixel past the button, and
    // the gap counts from there. bottom() below works the same way.
    EXPECT_EQ(actions[1]->x(), actions[0]->geometry().right() + 1 + OvixBatchBar::kGap);
    // Six do not fit on one line of 240.
    EXPECT_GT(actions[5]->y(), actions[0]->y());
    EXPECT_EQ(actions[0]->y(), bar.countLabel()->geometry().bottom() + 1 + OvixBatchBar::kGap);
}

} // namespace
} // namespace orvane
