/*
 * Fills the common scaffold with the texts for a kicked session and one full-width button that
 * runs the given callback; unlike the ban page, it allows back navigation.
 */
#include "holds/kick_hold_page.h"

#include "holds/hold_icon.h"
#include "ui/kit/ovix_button.h"

namespace orvane {

// Only the hold's message is used. Its kind is not checked, so choosing this page is up to the
// caller.
KickHoldPage::KickHoldPage(const OvixTheme &theme, const AccessHold &hold, std::function<void()> leaveHold,
                           QWidget *parent)
    : HoldScaffold(theme,
                   {QStringLiteral("kickHoldPage"), theme.colours().textSecondary, HoldGlyph::kLeave,
                    QStringLiteral("你已被踢下线"), QStringLiteral("kickHoldTitle"),
                    QStringLiteral("当前设备登录已失效。这不是封禁。"), QStringLiteral("kickHoldHint"), hold.message,
                    true},
                   parent)
{
    OvixButtonLook look;
    look.expand = true;
    auto *button = new OvixButton(theme, QStringLiteral("重新登录"), look);
    button->setKey(QStringLiteral("kickHoldLoginButton"));
    // Always open: the kick has already dropped the saved session.
    button->setAction(std::move(leaveHold));
    // Hands the parentless button to the scaffold's column, which then owns it.
    setActionArea(button);
}

} // namespace orvane
