#include "chat/rows/chat_row_style.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"

#include <QColor>
#include <QtMath>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

double relativeLuminance(const QColor &colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : qPow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// How far apart two colours read to the eye: 1 for the same brightness, 21 for black on white.
double contrast(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

TEST(ChatListGround, BubblesOfBothSidesStandApartFromTheGroundInEverySkin)
{
    const struct
    {
        const char *name;
        OvixTheme theme;
        bool desktop;
        QRgb ground;
    } cases[] = {
        {"snow phone", ovixSnowTheme(), false, 0xFFEDEDED},
        {"dark phone", ovixDarkTheme(), false, 0xFF111111},
        {"snow desktop", ovixSnowTheme(), true, 0xFFFAFAFA},
        {"dark desktop", ovixDarkTheme(), true, 0xFFFAFAFA},
    };
    for (const auto &c : cases) {
        const QColor ground = chatListGround(c.theme, c.desktop);
        EXPECT_EQ(ground.rgba(), c.ground) << c.name;
        const ChatRowStyle style = ChatRowStyle::of(c.theme);
        EXPECT_NE(ground, style.peerBubble) << c.name;
        EXPECT_NE(ground, style.ownBubble) << c.name;
        if (!c.desktop) {
            // Off the desktop stage the ground is the skin's own: a peer bubble must not melt
            // into it, as a white one on a white page did.
            EXPECT_GE(contrast(ground, style.peerBubble), 1.1) << c.name;
            EXPECT_GE(contrast(ground, style.ownBubble), 1.1) << c.name;
            EXPECT_NE(ground, c.theme.colours().pageBg) << c.name;
        }
    }
}

} // namespace
} // namespace orvane::test
