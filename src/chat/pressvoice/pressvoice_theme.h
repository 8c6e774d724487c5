#pragma once

#include <QColor>
#include <optional>

namespace orvane {

class OvixTheme;

// The colours of the control and the overlay as resolved for one theme.
struct PressvoiceColors
{
    QColor accent;
    QColor danger;
    QColor scrim;
    QColor surface;
    QColor onSurface;
    bool operator==(const PressvoiceColors &) const = default;
};

// What a host may set on hold-to-talk; the rest comes from the theme in force.
struct PressvoiceTheme
{
    std::optional<QColor> accent;
    std::optional<QColor> danger;
    std::optional<QColor> surface;
    std::optional<QColor> onSurface;
    double buttonHeight = 44;
    double buttonRadius = 999;

    PressvoiceColors resolve(const OvixTheme &theme) const;
};

} // namespace orvane
