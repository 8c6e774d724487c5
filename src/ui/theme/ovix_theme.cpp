/*
 * Turns a SkinPalette into a complete OvixTheme and chooses which one applies. ovixThemeFor
 * resolves the skin mode to dark or light, ovixBuildTheme derives colours, text styles and metrics
 * from that palette, and ovixEmphasizedTheme raises the weights last when bold is on. The result
 * is a value that can be copied freely, except that it points to its palette without owning it.
 * The list of installed font families is worked out once and shared by the themes and the
 * application font.
 */
#include "ui/theme/ovix_theme.h"

#include "ui/prefs/font_weight_store.h"
#include "ui/prefs/skin_controller.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <algorithm>

namespace orvane {

namespace {

OvixTextStyle themeStyle(const QColor &colour, double size, int weight, double height)
{
    return OvixTextStyle{colour, size, weight, height};
}

// Replaces the alpha rather than multiplying it, so a base that is already translucent ends at
// exactly the given opacity. The colour is a copy; the caller's stays as it was.
QColor withOpacity(QColor colour, double opacity)
{
    colour.setAlphaF(float(opacity));
    return colour;
}

void emphasize(OvixTextStyle &style)
{
    style.weight = ovixEmphasizedWeight(style.weight);
}

} // namespace

QFont OvixTextStyle::font(const QStringList &families) const
{
    QFont result;
    result.setFamilies(families);
    // Qt takes whole pixels and rejects sizes of zero or less, hence the rounding and the floor of
    // 1: 13.5 becomes 14, 0.3 becomes 1.
    result.setPixelSize(std::max(1, qRound(size)));
    result.setWeight(QFont::Weight(weight.value_or(400)));
    return result;
}

// The returned reference points into the palette given to setPalette, so that palette must outlive
// the theme and its copies.
const SkinPalette &OvixTheme::colours() const
{
    return palette_ ? *palette_ : SkinPalette::ofBrightness(brightness());
}

QPalette OvixTheme::qtPalette() const
{
    const SkinPalette &p = colours();
    QPalette result;
    result.setColor(QPalette::Window, pageBg);
    result.setColor(QPalette::WindowText, p.textPrimary);
    result.setColor(QPalette::Base, p.surface);
    result.setColor(QPalette::AlternateBase, p.tabBarBg);
    result.setColor(QPalette::Text, p.textPrimary);
    result.setColor(QPalette::PlaceholderText, p.textHint);
    result.setColor(QPalette::Button, p.surface);
    result.setColor(QPalette::ButtonText, p.textPrimary);
    result.setColor(QPalette::BrightText, p.onAccent);
    result.setColor(QPalette::Highlight, scheme.primary);
    result.setColor(QPalette::HighlightedText, scheme.onPrimary);
    result.setColor(QPalette::Link, p.link);
    result.setColor(QPalette::ToolTipBase, p.surface);
    result.setColor(QPalette::ToolTipText, p.textPrimary);
    result.setColor(QPalette::Mid, divider);
    // setColor without a group writes all colour groups, so these disabled overrides have to come
    // after the general colours; placed earlier they would be overwritten.
    result.setColor(QPalette::Disabled, QPalette::WindowText, p.textHint);
    result.setColor(QPalette::Disabled, QPalette::Text, p.textHint);
    result.setColor(QPalette::Disabled, QPalette::ButtonText, p.textHint);
    return result;
}

QStringList ovixPreferredFontFamilies()
{
    return {QStringLiteral("Inter"),           QStringLiteral("PingFang SC"),
            QStringLiteral("MiSans"),          QStringLiteral("HarmonyOS Sans SC"),
            QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
            QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Microsoft YaHei")};
}

QStringList ovixFontFamilies()
{
    // Only the families this system has, in the same order. Qt looks a font's families up one by
    // one for each new size and weight, and each family it does not have costs it a search through
    // every installed font (milliseconds at start-up, on every screen's first text).
    if (!QGuiApplication::instance())
        return ovixPreferredFontFamilies();
    // Filled on the first call made with an application object and kept for the run, so a font
    // registered later is not picked up. The early return above leaves it untouched, which lets a
    // call before the application exists be followed by a proper lookup.
    static const QStringList installed = [] {
        const QStringList system = QFontDatabase::families();
        QStringList kept;
        // Walking the preferred list, not the system's, keeps the order of preference in the
        // result.
        for (const QString &family : ovixPreferredFontFamilies()) {
            if (system.contains(family, Qt::CaseInsensitive))
                kept.append(family);
        }
        // None of them here: the whole list, and the system's own choice after it.
        return kept.isEmpty() ? ovixPreferredFontFamilies() : kept;
    }();
    return installed;
}

void useOvixApplicationFont()
{
    // Text with no font of its own (menus, tooltips, a line edit's first layout, the system's
    // dialogs) is set in the program's families too: the system's default face has no Chinese,
    // and fontconfig picks the fallback for Han by locale (Japanese forms under C).
    QFont font = QGuiApplication::font();
    // Changing the families on a copy of the current font keeps the platform's size and weight.
    font.setFamilies(ovixFontFamilies());
    QGuiApplication::setFont(font);
}

// Keeps the address of the palette, so pass one that lives as long as the theme, never a
// temporary.
OvixTheme ovixBuildTheme(const SkinPalette &palette)
{
    const bool dark = palette.isDark();
    const QColor white(Qt::white);
    OvixTheme theme;
    theme.setPalette(&palette);

    OvixColorScheme &scheme = theme.scheme;
    scheme.brightness = dark ? ThemeBrightness::dark : ThemeBrightness::light;
    scheme.primary = OvixColors::accent();
    scheme.onPrimary = white;
    scheme.secondary = palette.link;
    scheme.onSecondary = white;
    scheme.error = OvixColors::danger();
    scheme.onError = white;
    scheme.surface = palette.surface;
    scheme.onSurface = palette.textPrimary;
    scheme.outline = palette.divider;
    // This background is fixed by brightness and is separate from pageBg, which follows the
    // palette.
    scheme.background = dark ? QColor::fromRgba(0xFF121212) : white;
    scheme.onBackground = dark ? white : QColor(Qt::black);

    theme.pageBg = palette.pageBg;
    theme.divider = palette.divider;
    theme.fontFamilies = ovixFontFamilies();

    auto &text = theme.textTheme;
    text[std::size_t(OvixTextRole::displayLarge)] = themeStyle(palette.textPrimary, 28, 600, 1.25);
    text[std::size_t(OvixTextRole::titleLarge)] = themeStyle(palette.textPrimary, 22, 500, 1.3);
    text[std::size_t(OvixTextRole::titleMedium)] = themeStyle(palette.textPrimary, 18, 500, 1.4);
    text[std::size_t(OvixTextRole::bodyLarge)] = themeStyle(palette.textPrimary, 17, 400, 1.5);
    text[std::size_t(OvixTextRole::bodyMedium)] = themeStyle(palette.textPrimary, 14, 400, 1.5);
    text[std::size_t(OvixTextRole::bodySmall)] = themeStyle(palette.textSecondary, 12, 400, 1.4);
    text[std::size_t(OvixTextRole::labelLarge)] = themeStyle(white, 17, 500, 1.5);
    text[std::size_t(OvixTextRole::labelSmall)] = themeStyle(palette.textHint, 10, 400, 1.4);

    // Filled by position: reordering the fields of OvixTopBarTheme would silently shift these
    // values. The bar and the status bar share one colour, and the status icons turn light on a
    // dark palette.
    theme.topBar = OvixTopBarTheme{palette.barBg, palette.textPrimary, palette.barBg, 56, true, dark};

    theme.navBar.background = palette.tabBarBg;
    theme.navBar.selected = palette.accentText;
    theme.navBar.unselected = palette.textSecondary;
    theme.navBar.selectedLabel = themeStyle(palette.accentText, 10, 600, 1.4);
    theme.navBar.unselectedLabel = themeStyle(palette.textSecondary, 10, 400, 1.4);

    // By position again: background, foreground, disabled foreground, disabled background, overlay
    // base, then the minimum side and the milliseconds of a state change.
    theme.filledButton = OvixButtonTheme{OvixColors::accent(), white, palette.textHint, palette.neutralFill, white, 44, 200};
    theme.outlinedOverlayBase = palette.accentText;

    theme.input = OvixInputTheme{palette.surface, palette.textHint, palette.divider, 14, 8, 4};

    // The off colour takes the stronger secondary text colour on dark and the hint colour on
    // light.
    theme.switches.offColour = dark ? palette.textSecondary : palette.textHint;
    theme.switches.thumb = white;
    theme.switches.thumbDisabled = withOpacity(white, 0.6);
    theme.switches.trackOn = OvixColors::accent();
    return theme;
}

OvixTheme ovixSnowTheme()
{
    return ovixBuildTheme(SkinPalette::snow());
}

OvixTheme ovixDarkTheme()
{
    return ovixBuildTheme(SkinPalette::dark());
}

int ovixEmphasizedWeight(std::optional<int> weight)
{
    // None gives 400 + 200 = 600, and 500 gives 700; 800 would reach 1000 and is held at 900.
    return std::clamp(weight.value_or(400) + 200, 100, 900);
}

// Works on its own copy, so the caller's theme keeps its weights. Each call adds another step, so
// apply it once to a theme of normal weight: the selected bar label goes from 600 to 800, and a
// second pass would take it to 900.
OvixTheme ovixEmphasizedTheme(OvixTheme theme)
{
    for (OvixTextStyle &style : theme.textTheme)
        emphasize(style);
    emphasize(theme.navBar.selectedLabel);
    emphasize(theme.navBar.unselectedLabel);
    return theme;
}

OvixTheme ovixThemeFor(SkinThemeMode mode, bool platformDark, bool bold)
{
    // An explicit dark or light choice ignores the platform; platformDark counts just for
    // followPlatform.
    const bool dark = mode == SkinThemeMode::dark || (mode == SkinThemeMode::followPlatform && platformDark);
    OvixTheme theme = dark ? ovixDarkTheme() : ovixSnowTheme();
    return bold ? ovixEmphasizedTheme(std::move(theme)) : theme;
}

// Reads the mode, the platform palette and the bold switch at the moment of the call. The result
// does not follow later changes, so ask again when one of them changes.
OvixTheme ovixThemeFor(const SkinController &skin, const FontWeightController &weight)
{
    return ovixThemeFor(skin.themeMode(), platformPrefersDark(), weight.bold());
}

bool platformPrefersDark()
{
    const QPalette palette = QGuiApplication::palette();
    // Dark means the window colour is darker than its text; equal lightness counts as light.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

// Focus is tinted as strongly as a press, 12 percent against 8 for hovering. Idle and disabled
// fall out of the switch to full transparency, so a caller can paint the result without checking
// the state.
QColor ovixStateLayer(const QColor &base, OvixInteraction state)
{
    switch (state) {
    case OvixInteraction::pressed:
    case OvixInteraction::focused:
        return withOpacity(base, 0.12);
    case OvixInteraction::hovered:
        return withOpacity(base, 0.08);
    case OvixInteraction::idle:
    case OvixInteraction::disabled:
        break;
    }
    return QColor(Qt::transparent);
}

} // namespace orvane
