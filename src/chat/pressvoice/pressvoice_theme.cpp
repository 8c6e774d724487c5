#include "chat/pressvoice/pressvoice_theme.h"

#include "ui/theme/ovix_theme.h"

namespace orvane {

PressvoiceColors PressvoiceTheme::resolve(const OvixTheme &theme) const
{
    PressvoiceColors colours;
    colours.accent = accent.value_or(QColor::fromRgba(0xFF07C160));
    colours.danger = danger.value_or(theme.scheme.error);
    colours.scrim = QColor::fromRgba(0xA6000000);
    // The scheme has no separate surface-container tiers: its surface is the highest there is.
    colours.surface = surface.value_or(theme.scheme.surface);
    colours.onSurface = onSurface.value_or(theme.scheme.onSurface);
    return colours;
}

} // namespace orvane
