/*
 * Holds the colours of the two skins and picks the right ones for a theme. Each palette is a
 * static built on first use and kept for the process, so AppColors can hold a plain pointer to it.
 * AppColors::of chooses the palette, and the chat colours then depend only on its isDark().
 */
#include "ui/theme/app_colors.h"

#include "ui/theme/ovix_theme.h"

namespace orvane {

namespace {

// The value reads 0xAARRGGBB. fromRgba keeps the alpha byte, which the QColor constructor taking a
// QRgb ignores.
QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

QColor whiteAt(double opacity)
{
    // An opacity of 0.55 gives an alpha of about 140 out of 255.
    QColor colour(Qt::white);
    colour.setAlphaF(float(opacity));
    return colour;
}

} // namespace

const SkinPalette &SkinPalette::snow()
{
    // The values are matched to the fields by position, so they must follow the declaration order
    // in SkinPalette; two swapped colours would still compile.
    static const SkinPalette palette{
        ThemeVariant::snow,
        argb(0xFF2F6B49), // accent
        argb(0xFFE8F3E8), // accentSoft
        argb(0xFF191919), // textPrimary
        argb(0xFF6A6A6A), // textSecondary
        argb(0xFF767676), // textHint
        argb(0xFF576B95), // link
        argb(0xFFFFFFFF), // pageBg
        argb(0xFFFFFFFF), // surface
        argb(0xFFEDEDED), // barBg
        argb(0xFFEDEDED), // divider
        argb(0xFFF7F7F7), // tabBarBg
        argb(0xFF2F6B49), // accentText
        argb(0xFFEDEDED), // barLine
        argb(0xFFC4C4C4), // outline
        argb(0xFFFA5151), // danger
        argb(0xFFFF9200), // warning
        argb(0xFFF2F2F2), // neutralFill
        argb(0xFFFFFFFF), // onAccent
        argb(0xFFE8F3E8), // softFill
        whiteAt(0.55),    // veil
    };
    return palette;
}

const SkinPalette &SkinPalette::dark()
{
    // Accent, danger, warning and onAccent equal those of snow. softFill is translucent white
    // here, so it takes on the shade beneath it, while snow uses a solid colour.
    static const SkinPalette palette{
        ThemeVariant::dark,
        argb(0xFF2F6B49), // accent
        argb(0xFF1A2F24), // accentSoft
        argb(0xFFDFDFDF), // textPrimary
        argb(0xFF8D8D8D), // textSecondary
        argb(0xFF868686), // textHint
        argb(0xFF7D90A9), // link
        argb(0xFF191919), // pageBg
        argb(0xFF191919), // surface
        argb(0xFF191919), // barBg
        argb(0xFF111111), // divider
        argb(0xFF1E1E1E), // tabBarBg
        argb(0xFF5AAD80), // accentText
        argb(0xFF4A4A4A), // barLine
        argb(0xFF4A4A4A), // outline
        argb(0xFFFA5151), // danger
        argb(0xFFFF9200), // warning
        argb(0xFF2A2A2A), // neutralFill
        argb(0xFFFFFFFF), // onAccent
        whiteAt(0.06),    // softFill
        whiteAt(0.18),    // veil
    };
    return palette;
}

const SkinPalette &SkinPalette::of(ThemeVariant variant)
{
    return variant == ThemeVariant::dark ? dark() : snow();
}

const SkinPalette &SkinPalette::ofBrightness(ThemeBrightness brightness)
{
    return brightness == ThemeBrightness::dark ? dark() : snow();
}

AppColors AppColors::of(const OvixTheme &theme)
{
    if (const SkinPalette *palette = theme.palette())
        return AppColors(*palette);
    return AppColors(SkinPalette::ofBrightness(theme.brightness()));
}

QColor AppColors::chatBg() const
{
    // Darker than the page in both skins: 0x11 against 0x19 in dark, 0xED against 0xFF in snow.
    return argb(palette_->isDark() ? 0xFF111111 : 0xFFEDEDED);
}

QColor AppColors::peerBubbleBg() const
{
    return argb(palette_->isDark() ? 0xFF2A2A2A : 0xFFFFFFFF);
}

QColor AppColors::ownBubbleBg() const
{
    return argb(palette_->isDark() ? 0xFF1A2F24 : 0xFF95EC69);
}

QColor AppColors::peerBubbleFg() const
{
    // The same values as textPrimary in each skin, but written out here, so a change to the
    // palette does not reach the bubbles.
    return argb(palette_->isDark() ? 0xFFDFDFDF : 0xFF191919);
}

QColor AppColors::ownBubbleFg() const
{
    return argb(palette_->isDark() ? 0xFFDFDFDF : 0xFF0B1B01);
}

} // namespace orvane
