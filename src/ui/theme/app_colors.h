#pragma once

#include <QColor>
#include <QtGlobal>

namespace orvane {

class OvixTheme;

enum class ThemeVariant { snow, dark };
enum class ThemeBrightness { light, dark };

// Colours screens use directly, whatever the skin: the brand accent, errors, content on the accent.
namespace OvixColors {
inline constexpr QRgb kAccent = 0xFF2F6B49;
inline constexpr QRgb kDanger = 0xFFFA5151;
inline constexpr QRgb kOnAccent = 0xFFFFFFFF;
inline QColor accent() { return QColor::fromRgba(kAccent); }
inline QColor danger() { return QColor::fromRgba(kDanger); }
inline QColor onAccent() { return QColor::fromRgba(kOnAccent); }
} // namespace OvixColors

// The colours of one skin. Exactly two exist, snow and dark; themes and views point at them.
struct SkinPalette
{
    ThemeVariant variant;
    QColor accent;
    QColor accentSoft;    // behind selected items and tonal buttons
    QColor textPrimary;   // also the top bar's foreground
    QColor textSecondary; // also small body text
    QColor textHint;      // also disabled foregrounds and captions
    QColor link;
    QColor pageBg;
    QColor surface; // cards, sheets, input fill
    QColor barBg;
    QColor divider; // also input borders
    QColor tabBarBg;
    QColor accentText; // accent text on pale backgrounds, selected tabs, button tint
    QColor barLine;
    QColor outline; // card and dialog outline
    QColor danger;
    QColor warning;
    QColor neutralFill; // placeholders, chips, disabled buttons
    QColor onAccent;
    QColor softFill;
    QColor veil;

    static const SkinPalette &snow();
    static const SkinPalette &dark();
    static const SkinPalette &of(ThemeVariant variant);
    static const SkinPalette &ofBrightness(ThemeBrightness brightness);

    bool isDark() const { return variant == ThemeVariant::dark; }
};

// The colours in force for one view: its theme's palette and the chat-bubble colours.
class AppColors
{
public:
    explicit AppColors(const SkinPalette &palette) : palette_(&palette) {}

    // The theme's own palette; a theme without one gets the palette of its brightness.
    static AppColors of(const OvixTheme &theme);
    // Always the snow palette, for content drawn light whatever the skin.
    static const SkinPalette &paletteOf() { return SkinPalette::snow(); }

    const SkinPalette &palette() const { return *palette_; }
    const SkinPalette *operator->() const { return palette_; }

    // The ground behind a conversation's messages: a shade away from the page colour, so that
    // a peer bubble (white in snow) never melts into it.
    QColor chatBg() const;
    QColor peerBubbleBg() const;
    QColor ownBubbleBg() const;
    QColor peerBubbleFg() const;
    QColor ownBubbleFg() const;

private:
    const SkinPalette *palette_;
};

} // namespace orvane
