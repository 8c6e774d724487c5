#pragma once

#include <QColor>
#include <QSizeF>
#include <QString>
#include <optional>

namespace orvane {

struct SkinPalette;

enum class OvixButtonVariant { filled, tonal, outlined, text };
enum class OvixButtonSize { small, medium };

QString toString(OvixButtonVariant variant);
QString toString(OvixButtonSize size);

struct OvixButtonMetrics
{
    int height;
    int horizontalPadding;
};
OvixButtonMetrics ovixButtonMetrics(OvixButtonSize size);

// What a caller may set on a button besides its label, icon and action.
struct OvixButtonLook
{
    OvixButtonVariant variant = OvixButtonVariant::filled;
    OvixButtonSize size = OvixButtonSize::medium;
    std::optional<QColor> foreground;
    std::optional<QColor> background; // ignored by outlined and text buttons
    std::optional<int> width;
    bool expand = false;
    std::optional<double> cornerRadius; // none: fully rounded ends
};

// The colours of one state of a button.
struct OvixButtonColours
{
    QColor background;
    QColor foreground; // label, icon and busy indicator
    std::optional<QColor> outline; // one pixel wide
    QColor overlayBase; // the state layer tints with it
};

// Enabled means the button has an action (a busy one counts as having one).
OvixButtonColours ovixButtonColours(const SkinPalette &palette, const OvixButtonLook &look, bool enabled);
// The corner radius on a button of the given height.
double ovixButtonRadius(const OvixButtonLook &look, double height);
// The button's extent around content of the given natural size: at least the height square,
// exactly the height high, the padding either side; a width or expand flag wins (expand is
// resolved by the layout, so it reports the natural width here).
QSizeF ovixButtonExtent(const OvixButtonLook &look, QSizeF content);

} // namespace orvane
