#pragma once

#include "core/api/team_api.h"
#include "core/records/team_admin_records.h"
#include "core/records/team_profile.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

inline const QString kTeamConsoleTitle = QStringLiteral("群管理控制台");

// What the console offers for the user's own role in the team.
struct TeamConsolePlan
{
    bool staffHeader = false;    // count with limit, upgrade status, "公开信息", "换群头像"
    bool overflowHint = false;   // the quota overflow hint
    bool joinRequests = false;   // "入群申请"
    bool quotaApply = false;     // "付费升级"
    bool adminEntry = false;     // "设置管理员"
    bool muteAll = false;        // "全员禁言"
    bool ownerSend = false;      // "代成员发消息"
    bool speakTappable = false;  // "发言时段" opens its page (always shown)
    bool switches = false;       // the three owner switches
    bool clearMessages = false;  // "清空群聊记录（所有人）"
    bool memoryWipe = false;     // "销毁群记忆"
    bool resign = false;         // "卸任管理"
    bool leave = false;          // "退出群聊"

    bool operator==(const TeamConsolePlan &) const = default;
};
TeamConsolePlan teamConsolePlan(const QString &role);

// The team-wide mute modes the console offers, in order, and their labels ("不禁言" for any
// mode it does not know).
inline const QList<int> kTeamMuteModes{0, 1, 3};
QString teamMuteModeLabel(int mode);
// "已关闭全员禁言" for 0, else "已设为「label」".
QString teamMuteModeDoneText(int mode);

// The owner's switches.
enum class TeamSwitch { CardDisabled, ShareMode, InviteMode };
inline const QList<TeamSwitch> kTeamSwitches{TeamSwitch::CardDisabled, TeamSwitch::ShareMode, TeamSwitch::InviteMode};
struct TeamSwitchTexts
{
    QString title;
    QString subtitle;
    QString key;
    QString onDone;
    QString offDone;
};
TeamSwitchTexts teamSwitchTexts(TeamSwitch which);
// Whether the switch shows on for the team.
bool teamSwitchOn(TeamSwitch which, const TeamProfile &team);
// The one change a switch writes.
TeamUpdate teamSwitchUpdate(TeamSwitch which, bool on);

// The member count of the header: staff see the limit too.
QString teamConsoleCountText(const TeamProfile &team, bool staff);
// "设置管理员"'s subtitle: "k 人", or "未设置" without managers.
QString teamManagersText(const TeamProfile &team);

// The outcome of clearing the team's history for everyone, with whether this device's copy
// went too.
QString teamClearOutcomeText(const TeamClearMessagesResult &result, bool localCleared);

// Pictures of a team (its icon, an owner-sent picture): jpg, jpeg, png or webp, 5 MiB at most.
inline constexpr qint64 kTeamImageMaxBytes = 5'242'880;
inline const QString kTeamImageAccept = QStringLiteral("image/jpeg,image/png,image/webp,.jpg,.jpeg,.png,.webp");
inline const QString kTeamImageBadType = QStringLiteral("图片仅支持 jpg、png、webp");
inline const QString kTeamImageTooLarge = QStringLiteral("图片不能超过 5MB");
inline const QString kTeamImageEmpty = QStringLiteral("文件为空");
// The lower-cased extension of the last path segment ("/" or "\" separated); empty without
// a dot or when the dot ends the name.
QString teamIconExt(const QString &fileName);
// What keeps a picked picture from being uploaded: its type, then a size above the limit,
// then no bytes at all.
std::optional<QString> teamImageProblem(const QString &fileName, qint64 size);

} // namespace orvane
