#pragma once

#include "ui/theme/ovix_theme.h"

#include <memory>

class QWidget;

namespace orvane {

struct ChatRunServices;

// Pushes "存储空间" over the window of `from`, scanning the run's chat caches (the default
// cache folders when there are none) and the update download folder.
void openPhoneStorage(QWidget *from, const OvixTheme &theme, std::shared_ptr<ChatRunServices> chat = {});

} // namespace orvane
