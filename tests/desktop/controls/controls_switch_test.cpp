/*
 * Checks a labelled toggle at two levels: the plain function that turns value, enabled state and
 * palette into rectangles and colours, and the widget itself, driven by mouse clicks and read back
 * through Qt's accessibility interface. A click only reports the wished value to the change
 * callback. The shown value moves when the owner calls setValue, so callback and setter form a
 * round trip.
 */
#include "ui/kit/dsk_switch.h"

#include <QAccessible>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(DskSwitchLook, TrackAndThumbPerState)
{
    struct Case
    {
        const char *why;
        bool on;
        bool enabled;
        const SkinPalette &palette;
        QRectF thumb;
        QRgb track;
        // Fading shows in the alpha: in the disabled row the track's top byte 0x61 is 97 of 255,
        // and the thumb's 153 is 0.6 of 255.
        int thumbAlpha;
    };
    // Within the 52 by 32 track the 24 px thumb ends at 24 + 24 = 48, leaving 4 on the right; the
    // 16 px thumb starts at 8.
    const Case cases[] = {
        {"on: 24 thumb at the right", true, true, SkinPalette::snow(), {24, 4, 24, 24}, 0xFF00C375, 255},
        {"off, snow: 16 thumb at the left, hint grey", false, true, SkinPalette::snow(), {8, 8, 16, 16}, 0xFF767676, 255},
        {"off, dark: secondary grey", false, true, SkinPalette::dark(), {8, 8, 16, 16}, 0xFF8D8D8D, 255},
        {"disabled on: faded", true, false, SkinPalette::snow(), {24, 4, 24, 24}, 0x6100C375, 153},
    };
    for (const Case &c : cases) {
        const DskSwitchLook look = dskSwitchLook(c.on, c.enabled, c.palette);
        EXPECT_EQ(look.track, QRectF(0, 0, 52, 32)) << c.why;
        EXPECT_EQ(look.trackRadius, 16) << c.why;
        EXPECT_EQ(look.thumb, c.thumb) << c.why;
        EXPECT_EQ(look.trackColour.rgba(), c.track) << c.why;
        EXPECT_EQ(look.thumbColour.alpha(), c.thumbAlpha) << c.why;
    }
    EXPECT_EQ(dskSwitchLook(true, true, SkinPalette::snow(), QColor(Qt::red)).trackColour, QColor(Qt::red));
    // 0.38 * 255 = 96.9, rounded to 97.
    EXPECT_EQ(dskSwitchLook(false, false, SkinPalette::snow()).labelColour.alpha(), 97); // 0.38
}

TEST(DskSwitch, TapAsksForTheOppositeValueAndWaitsToBeTold)
{
    DskSwitch toggle(QStringLiteral("消息通知"), SkinPalette::snow());
    toggle.resize(320, 40);
    QList<bool> asked;
    toggle.setOnChange([&asked](bool on) { asked.append(on); });
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(20, 20)); // on the label
    EXPECT_EQ(asked, QList<bool>{true});
    EXPECT_FALSE(toggle.value());
    // Plays the owner granting the wish; the next click asks for false because the value is now
    // true.
    toggle.setValue(true);
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, toggle.trackRect().center().toPoint());
    EXPECT_EQ(asked, (QList<bool>{true, false}));

    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(&toggle);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::CheckBox); // Qt's role for a toggle button
    EXPECT_EQ(access->text(QAccessible::Name), QStringLiteral("消息通知"));
    EXPECT_TRUE(access->state().checkable);
    EXPECT_TRUE(access->state().checked);
}

TEST(DskSwitch, WithoutAChangeActionItIsDisabledAndIgnoresTaps)
{
    DskSwitch toggle(QStringLiteral("免打扰"), SkinPalette::snow());
    toggle.resize(320, 40);
    // No setOnChange call came before this, and that alone disables the switch.
    EXPECT_FALSE(toggle.isEnabled());
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(toggle.value());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&toggle)->state().disabled);
}

} // namespace
} // namespace orvane
