/*
 * Holds the rules for a button's measurements and colours as plain functions without any widget
 * state. A look and a palette go in, and sizes, radii and colour sets come out, so the button can
 * ask again whenever its state changes. Size fixes height and padding; variant and enabled state
 * select the colours, with the caller's own values taking precedence while the button is enabled.
 */
#include "ui/kit/ovix_button_style.h"

#include "ui/theme/app_colors.h"

#include <algorithm>

namespace orvane {

QString toString(OvixButtonVariant variant)
{
    switch (variant) {
    case OvixButtonVariant::filled:
        return QStringLiteral("OvixButtonVariant.filled");
    case OvixButtonVariant::tonal:
        return QStringLiteral("OvixButtonVariant.tonal");
    case OvixButtonVariant::outlined:
        return QStringLiteral("OvixButtonVariant.outlined");
    case OvixButtonVariant::text:
        break;
    }
    return QStringLiteral("OvixButtonVariant.text");
}

QString toString(OvixButtonSize size)
{
    return size == OvixButtonSize::small ? QStringLiteral("OvixButtonSize.small") : QStringLiteral("OvixButtonSize.medium");
}

OvixButtonMetrics ovixButtonMetrics(OvixButtonSize size)
{
    return size == OvixButtonSize::small ? OvixButtonMetrics{40, 16} : OvixButtonMetrics{48, 24};
}

OvixButtonColours ovixButtonColours(const SkinPalette &palette, const OvixButtonLook &look, bool enabled)
{
    // Outlined and text looks keep this transparent background even if the caller set one.
    QColor background(Qt::transparent);
    QColor foreground = look.foreground.value_or(palette.accentText);
    const bool solid = look.variant == OvixButtonVariant::filled || look.variant == OvixButtonVariant::tonal;
    if (look.variant == OvixButtonVariant::filled) {
        background = look.background.value_or(OvixColors::accent());
        foreground = look.foreground.value_or(OvixColors::onAccent());
    } else if (look.variant == OvixButtonVariant::tonal) {
        background = look.background.value_or(palette.accentSoft);
    }

    // The overlay base is fixed before the disabled colours are applied, so it remains the enabled
    // foreground.
    OvixButtonColours colours{background, foreground, std::nullopt, foreground};
    if (!enabled) {
        colours.background = solid ? palette.neutralFill : QColor(Qt::transparent);
        colours.foreground = palette.textHint;
    }
    if (look.variant == OvixButtonVariant::outlined) {
        // The line derives from the enabled foreground at 60 percent opacity; a disabled button
        // takes the divider colour instead.
        QColor line = foreground;
        line.setAlphaF(0.6f);
        colours.outline = enabled ? line : palette.divider;
    }
    return colours;
}

double ovixButtonRadius(const OvixButtonLook &look, double height)
{
    return look.cornerRadius.value_or(height / 2);
}

QSizeF ovixButtonExtent(const OvixButtonLook &look, QSizeF content)
{
    const OvixButtonMetrics metrics = ovixButtonMetrics(look.size);
    // Short content cannot make the button narrower than it is high: in a small button 5 + 2 × 16
    // = 37 is raised to 40, while 60 in a medium one gives 108. The content's height plays no
    // part.
    const double natural = std::max<double>(metrics.height, content.width() + 2 * metrics.horizontalPadding);
    return {look.width ? double(*look.width) : natural, double(metrics.height)};
}

} // namespace orvane
