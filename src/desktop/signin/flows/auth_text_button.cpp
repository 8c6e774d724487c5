/*
 * Builds the forms' small text button from a copy of the theme in which just the labelLarge size
 * is changed, so the caller's theme keeps its own size.
 */
#include "desktop/signin/flows/auth_text_button.h"

#include "ui/kit/ovix_button.h"
#include "ui/theme/ovix_theme.h"

namespace orvane {

OvixButton *authTextButton(const OvixTheme &theme, const QString &label, const QString &key, QWidget *parent)
{
    OvixTheme compact = theme;
    compact.textTheme[std::size_t(OvixTextRole::labelLarge)].size = kAuthTextButtonSize;
    auto *button = new OvixButton(compact, label, OvixButtonLook{OvixButtonVariant::text, OvixButtonSize::small},
                                  defaultMotionGate(), parent);
    button->setKey(key);
    return button;
}

} // namespace orvane
