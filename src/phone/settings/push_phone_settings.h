#pragma once

#include "phone/settings/settings_args.h"

class QWidget;

namespace orvane {

// Opens "设置" over the window of `from` (the Me page's "设置" row).
void pushPhoneSettings(QWidget *from, PhoneSettingsArgs args);

} // namespace orvane
