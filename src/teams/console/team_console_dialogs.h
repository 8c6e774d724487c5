#pragma once

#include "core/records/team_admin_records.h"
#include "teams/console/team_owner_send_form.h"
#include "teams/console/team_upgrade_form.h"
#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

namespace orvane {

// "群禁言": the modes 0, 1 and 3 ("teamMuteMode-" + mode), the current one checked; the picked
// mode, or none when dismissed.
QCoro::Task<std::optional<int>> pickTeamMuteMode(QWidget *anchor, OvixTheme theme, int current);

// The two questions before the history is cleared for everyone: the first ends in "继续"
// ("teamClearMessagesContinue"), the second ("再次确认") in "清空" ("teamClearMessagesConfirm").
// True only for the red button.
QCoro::Task<bool> confirmTeamClearMessages(QWidget *anchor, OvixTheme theme, bool second);

// "销毁群记忆": the login password exactly as typed ("teamMemoryWipePassword"), or none when
// cancelled; "销毁" ("teamMemoryWipeConfirm") with an empty field says "请填写登录密码" instead.
QCoro::Task<std::optional<QString>> askTeamWipePassword(QWidget *anchor, OvixTheme theme);

// "代成员发消息" ("teamOwnerSendDialog"): the name of the member it sent as, or none when closed
// without sending.
QCoro::Task<std::optional<QString>> showTeamOwnerSendDialog(QWidget *anchor, OvixTheme theme,
                                                            TeamOwnerSendInputs inputs);

// "付费升级": the text it closed with after "提交" ("teamQuotaSubmit"), or none when cancelled.
QCoro::Task<std::optional<QString>> showTeamUpgradeDialog(QWidget *anchor, OvixTheme theme, QList<TeamLevel> levels,
                                                          std::optional<qint64> currentLevelId,
                                                          TeamUpgradeForm::Submit submit);

} // namespace orvane
