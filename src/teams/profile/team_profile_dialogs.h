#pragma once

#include "core/records/team_profile.h"
#include "teams/profile/team_profile_edits.h"
#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class QWidget;

namespace orvane {

class SensitiveRuntime;

// "编辑群资料" over the window of `anchor`: the name ("teamEditName") and the announcement
// ("teamEditAnnouncement") as typed, or none when cancelled. A blank name or a sensitive word
// keeps it open with the reason until the next "保存" ("teamEditSubmit").
QCoro::Task<std::optional<TeamProfileEdit>> showEditTeamDialog(QWidget *anchor, OvixTheme theme, TeamProfile team,
                                                               SensitiveRuntime *runtime = nullptr);

// "群昵称": the nickname as typed ("teamNickInput", "teamNickSubmit"), or none when cancelled;
// an empty one clears the nickname.
QCoro::Task<std::optional<QString>> showNickDialog(QWidget *anchor, OvixTheme theme, QString initial,
                                                   SensitiveRuntime *runtime = nullptr);

// "转让此群": one choice per candidate ("teamTransferPick-" + account id) labelled as the card
// labels members; the chosen account id, or none.
QCoro::Task<std::optional<QString>> pickTransferTarget(QWidget *anchor, OvixTheme theme,
                                                       QList<TeamMemberInfo> candidates);

// A question with "取消" and "确定" (carrying `key`): true only for "确定".
QCoro::Task<bool> confirmTeamAction(QWidget *anchor, OvixTheme theme, QString text, QString key);

} // namespace orvane
