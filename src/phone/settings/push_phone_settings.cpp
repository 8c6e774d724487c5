/*
 * Puts a new settings page on the page stack of the given widget's window.
 */
#include "phone/settings/push_phone_settings.h"

#include "phone/settings/settings_page.h"

namespace orvane {

void pushPhoneSettings(QWidget *from, PhoneSettingsArgs args)
{
    // Checked before the page is built, since pushSettingsPage would only delete it again.
    if (!from)
        return;
    pushSettingsPage(from, new SettingsPage(std::move(args)), QStringLiteral("settings"));
}

} // namespace orvane
