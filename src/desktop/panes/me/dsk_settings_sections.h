#pragma once

#include "desktop/shell/win_avatar.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace orvane {

class DskSettingsPageState;

// The sections of the settings page, built anew from the state at each refresh.
QWidget *dskSettingsAccountSection(DskSettingsPageState &state, const WinPictureLoader &loader);
QWidget *dskSettingsNotifySection(DskSettingsPageState &state);
QWidget *dskSettingsGeneralSection(DskSettingsPageState &state, bool preferCommandKey);
QWidget *dskSettingsFilesSection(DskSettingsPageState &state);
QWidget *dskSettingsAboutSection();

// The sign-out question over the anchor's window: true only for "退出登录".
QCoro::Task<bool> dskConfirmLogout(QWidget *anchor);

} // namespace orvane
