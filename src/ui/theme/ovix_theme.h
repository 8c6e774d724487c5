#pragma once

#include "ui/theme/app_colors.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QStringList>
#include <array>
#include <optional>

namespace orvane {

enum class SkinThemeMode;
class FontWeightController;
class SkinController;

// The theme's text roles; the others are Qt's defaults.
enum class OvixTextRole { displayLarge, titleLarge, titleMedium, bodyLarge, bodyMedium, bodySmall, labelLarge, labelSmall };
inline constexpr int kOvixTextRoleCount = 8;

struct OvixTextStyle
{
    QColor colour;
    double size = 14;          // logical pixels
    std::optional<int> weight; // 100..900; none is the regular weight
    double height = 1.5;       // line height as a multiple of the size

    double lineHeight() const { return size * height; }
    QFont font(const QStringList &families) const;
};

struct OvixColorScheme
{
    ThemeBrightness brightness = ThemeBrightness::light;
    QColor primary, onPrimary, secondary, onSecondary, error, onError;
    QColor surface, onSurface, outline, background, onBackground;
};

struct OvixTopBarTheme
{
    QColor background, foreground, statusBar;
    int height = 56;
    bool centreTitle = true;
    bool lightStatusIcons = false;
};

struct OvixNavBarTheme
{
    QColor background, selected, unselected;
    OvixTextStyle selectedLabel, unselectedLabel;
};

struct OvixButtonTheme
{
    QColor background, foreground, disabledForeground, disabledBackground;
    QColor overlayBase; // what the state layer tints with
    int minSide = 44;
    int stateMillis = 200;
};

struct OvixInputTheme
{
    QColor fill, hint, border;
    double hintSize = 14;
    double radius = 8;
    double labelGap = 4;
};

struct OvixSwitchTheme
{
    QColor offColour, thumb, thumbDisabled, trackOn;
    double disabledOpacity = 0.38;
};

// One complete look over a palette. A value: windows and panes hold their own copy and hand
// it down to the widgets they build.
class OvixTheme
{
public:
    // The palette the theme was built from; a theme made elsewhere may have none.
    const SkinPalette *palette() const { return palette_; }
    void setPalette(const SkinPalette *palette) { palette_ = palette; }
    ThemeBrightness brightness() const { return scheme.brightness; }
    bool isDark() const { return scheme.brightness == ThemeBrightness::dark; }
    // The palette in force: the own one, else the one of the brightness.
    const SkinPalette &colours() const;

    const OvixTextStyle &text(OvixTextRole role) const { return textTheme[std::size_t(role)]; }
    QFont font(OvixTextRole role) const { return text(role).font(fontFamilies); }
    // Qt's palette for plain widgets placed on the theme's pages.
    QPalette qtPalette() const;

    OvixColorScheme scheme;
    QColor pageBg, divider;
    QStringList fontFamilies;
    std::array<OvixTextStyle, kOvixTextRoleCount> textTheme;
    OvixTopBarTheme topBar;
    OvixNavBarTheme navBar;
    OvixButtonTheme filledButton;
    QColor outlinedOverlayBase; // outlined and text buttons
    OvixInputTheme input;
    OvixSwitchTheme switches;
    char16_t backGlyph = 0xE002; // in the icon font "AppIcons"; mirrored right to left
    char16_t closeGlyph = 0xE003;
    int themeChangeMillis = 200;

private:
    const SkinPalette *palette_ = nullptr;
};

// The program's type, first choice first.
QStringList ovixPreferredFontFamilies();
// Those of them this system has (all of them while there is no application object yet).
QStringList ovixFontFamilies();
// The application's default font in those families, at the platform's size.
void useOvixApplicationFont();
OvixTheme ovixBuildTheme(const SkinPalette &palette);
OvixTheme ovixSnowTheme();
OvixTheme ovixDarkTheme();

// One step of 200 heavier, none counting as 400, within 100..900.
int ovixEmphasizedWeight(std::optional<int> weight);
// The bold-preference copy: every text weight one step heavier, nothing else changed.
OvixTheme ovixEmphasizedTheme(OvixTheme theme);

// The theme of a skin mode and the bold switch; platformDark only matters when following it.
OvixTheme ovixThemeFor(SkinThemeMode mode, bool platformDark, bool bold);
// The same from the controllers the root holds, with the platform's appearance now.
OvixTheme ovixThemeFor(const SkinController &skin, const FontWeightController &weight);
// Qt 6.4 has no colour-scheme query: a dark platform palette is one with a dark window.
bool platformPrefersDark();

enum class OvixInteraction { idle, hovered, focused, pressed, disabled };
// The hover and press tint of a foreground; transparent where there is none.
QColor ovixStateLayer(const QColor &base, OvixInteraction state);

} // namespace orvane
