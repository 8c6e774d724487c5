/*
 * Checks the theme layer by value: how font weights are emphasised, which palette a theme resolves
 * to, how skin mode and platform choose the theme, and what tints the interaction states give.
 * Most checks build a theme, read colours through AppColors::of and compare them with the snow and
 * dark palettes. Those two palettes are shared objects, and several tests compare their addresses,
 * so the accessors must keep returning the same instance. Colours are otherwise compared as QRgb
 * numbers, which include alpha.
 */
#include "ui/prefs/skin_controller.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"

#include <gtest/gtest.h>
#include <optional>

namespace orvane {
namespace {

QRgb rgbaOf(const QColor &colour)
{
    // Two QColor values can differ in colour spec and still show the same colour; the packed
    // 32-bit value leaves that difference out.
    return colour.rgba();
}

TEST(ThemeEmphasis, WeightsGoOneStepHeavierWithinTheScale)
{
    // The step is 200, capped at 900: 500 becomes 700, while 800 would reach 1000 and stops at
    // 900. A missing weight counts as 400 and so gives 600.
    const struct
    {
        std::optional<int> weight;
        int emphasized;
    } cases[] = {{400, 600}, {500, 700}, {600, 800}, {700, 900}, {800, 900}, {900, 900}, {std::nullopt, 600}, {100, 300}};
    for (const auto &c : cases)
        EXPECT_EQ(ovixEmphasizedWeight(c.weight), c.emphasized) << c.weight.value_or(-1);
}

TEST(ThemeEmphasis, EmphasizedThemeChangesOnlyWeights)
{
    const OvixTheme plain = ovixSnowTheme();
    const OvixTheme bold = ovixEmphasizedTheme(plain);
    // The table above run backwards gives the plain weights: 700 can only come from 500, and 800
    // from 600.
    EXPECT_EQ(bold.text(OvixTextRole::bodyMedium).weight, 600);
    EXPECT_EQ(bold.text(OvixTextRole::titleLarge).weight, 700);
    EXPECT_EQ(bold.text(OvixTextRole::displayLarge).weight, 800);
    EXPECT_EQ(bold.navBar.selectedLabel.weight, 800);
    EXPECT_EQ(bold.navBar.unselectedLabel.weight, 600);
    EXPECT_EQ(bold.font(OvixTextRole::bodyMedium).weight(), QFont::Weight(600));
    // Walks every role, because an emphasised theme that also changed a size, line height or
    // colour would shift layouts merely by being switched on.
    for (int role = 0; role < kOvixTextRoleCount; ++role) {
        const OvixTextStyle &before = plain.textTheme[std::size_t(role)];
        const OvixTextStyle &after = bold.textTheme[std::size_t(role)];
        EXPECT_EQ(after.size, before.size) << role;
        EXPECT_EQ(after.height, before.height) << role;
        EXPECT_EQ(rgbaOf(after.colour), rgbaOf(before.colour)) << role;
    }
    EXPECT_EQ(bold.palette(), plain.palette());
    EXPECT_EQ(rgbaOf(bold.pageBg), rgbaOf(plain.pageBg));
}

TEST(ThemePalette, ThemeWithoutPaletteFallsBackToItsBrightness)
{
    OvixTheme theme = ovixSnowTheme();
    // Without a palette the lookup has only scheme.brightness to go by, so changing that one field
    // below must change the answer.
    theme.setPalette(nullptr);
    EXPECT_EQ(&AppColors::of(theme).palette(), &SkinPalette::snow());
    theme.scheme.brightness = ThemeBrightness::dark;
    EXPECT_EQ(&AppColors::of(theme).palette(), &SkinPalette::dark());
    // Its own palette wins over the brightness.
    theme.setPalette(&SkinPalette::snow());
    EXPECT_EQ(&AppColors::of(theme).palette(), &SkinPalette::snow());
}

TEST(ThemePalette, SkinModeAndPlatformPickTheTheme)
{
    // An explicit light or dark mode ignores the platform, so those rows pass the opposite
    // platform setting. Only followPlatform reads it.
    const struct
    {
        SkinThemeMode mode;
        bool platformDark;
        ThemeVariant variant;
    } cases[] = {
        {SkinThemeMode::light, true, ThemeVariant::snow},
        {SkinThemeMode::dark, false, ThemeVariant::dark},
        {SkinThemeMode::followPlatform, true, ThemeVariant::dark},
        {SkinThemeMode::followPlatform, false, ThemeVariant::snow},
    };
    for (const auto &c : cases) {
        const OvixTheme theme = ovixThemeFor(c.mode, c.platformDark, false);
        EXPECT_EQ(AppColors::of(theme)->variant, c.variant) << int(c.mode) << c.platformDark;
        EXPECT_EQ(theme.isDark(), c.variant == ThemeVariant::dark);
    }
    // The third argument asks for emphasis: bodyLarge comes out at 600.
    EXPECT_EQ(ovixThemeFor(SkinThemeMode::light, false, true).text(OvixTextRole::bodyLarge).weight, 600);
}

TEST(ThemePalette, DarkThemeAnswersDarkBubbles)
{
    // The theme is a temporary that dies at the end of this statement, so the colours read below
    // must not depend on it still existing.
    const AppColors dark = AppColors::of(ovixThemeFor(SkinThemeMode::followPlatform, true, false));
    EXPECT_EQ(dark.peerBubbleBg().rgba(), 0xFF2A2A2Au);
    EXPECT_EQ(dark.ownBubbleBg().rgba(), 0xFF1A2F24u);
    EXPECT_EQ(dark.peerBubbleFg().rgba(), 0xFFDFDFDFu);
    EXPECT_EQ(dark.ownBubbleFg().rgba(), 0xFFDFDFDFu);
    const AppColors snow(SkinPalette::snow());
    EXPECT_EQ(snow.ownBubbleBg().rgba(), 0xFF95EC69u);
    EXPECT_EQ(snow.ownBubbleFg().rgba(), 0xFF0B1B01u);
    // With no argument, the lookup answers the snow palette.
    EXPECT_EQ(&AppColors::paletteOf(), &SkinPalette::snow());
}

TEST(ThemePalette, FixedColoursEqualThePaletteFields)
{
    // Accent, danger and onAccent are the same in both skins, which is what lets code use the
    // constants without knowing the skin.
    for (const SkinPalette *palette : {&SkinPalette::snow(), &SkinPalette::dark()}) {
        EXPECT_EQ(palette->accent.rgba(), OvixColors::kAccent);
        EXPECT_EQ(palette->danger.rgba(), OvixColors::kDanger);
        EXPECT_EQ(palette->onAccent.rgba(), OvixColors::kOnAccent);
    }
    // The translucent fields keep their alpha.
    EXPECT_EQ(SkinPalette::snow().veil.alpha(), qRound(0.55 * 255));
    // Opacity is stored as a rounded byte: 0.06 * 255 is 15.3, so 15, and the 0.55 above gives
    // 140.25, so 140.
    EXPECT_EQ(SkinPalette::dark().softFill.alpha(), qRound(0.06 * 255));
}

TEST(ThemeStateLayer, TintByInteraction)
{
    // Pressed and focused share 12 percent (30.6, rounded to 31) and hovered has 8 percent (20.4,
    // rounded to 20). Idle and disabled must be fully transparent.
    const struct
    {
        OvixInteraction state;
        int alpha;
    } cases[] = {
        {OvixInteraction::pressed, qRound(0.12 * 255)}, {OvixInteraction::focused, qRound(0.12 * 255)},
        {OvixInteraction::hovered, qRound(0.08 * 255)}, {OvixInteraction::idle, 0},
        {OvixInteraction::disabled, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ovixStateLayer(Qt::white, c.state).alpha(), c.alpha) << int(c.state);
}

TEST(ThemeBuild, SwitchOffColourFollowsTheVariant)
{
    // The two skins take this colour from different palette fields: textHint in snow,
    // textSecondary in dark.
    EXPECT_EQ(ovixSnowTheme().switches.offColour.rgba(), SkinPalette::snow().textHint.rgba());
    EXPECT_EQ(ovixDarkTheme().switches.offColour.rgba(), SkinPalette::dark().textSecondary.rgba());
    EXPECT_EQ(ovixDarkTheme().scheme.background.rgba(), 0xFF121212u);
    // Zero-based, so the family is fifth in order of preference; inserting one ahead of it breaks
    // this check.
    EXPECT_EQ(ovixPreferredFontFamilies().indexOf(QStringLiteral("Noto Sans CJK SC")), 4);
    // The theme sets its text in those of them the system has.
    EXPECT_EQ(ovixSnowTheme().fontFamilies, ovixFontFamilies());
}

} // namespace
} // namespace orvane
