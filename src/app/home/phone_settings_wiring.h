#pragma once

#include "phone/settings/settings_args.h"

namespace orvane {

class HomeController;

// What the phone's "设置" is opened with in the signed-in home: the session and its client, the
// home's sign-out, the read model's source, the shell's skin and weight, the IM SDK's push
// setting and block-list events, and the run's chat caches.
PhoneSettingsArgs phoneSettingsArgs(HomeController &home, const OvixTheme &theme);

} // namespace orvane
