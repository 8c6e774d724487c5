#pragma once

#include "core/records/team_profile.h"
#include "core/records/team_admin_records.h"

#include <QList>
#include <QString>
#include <exception>
#include <optional>

namespace orvane {

inline const QString kTeamNotFoundText = QStringLiteral("没有找到这个群。请回到会话列表刷新后再打开。");
inline const QString kTeamLoadFailedText = QStringLiteral("群资料没有加载出来，请稍后重试。");
inline const QString kTeamInviteClosedText = QStringLiteral("群主已关闭成员邀请");
inline const QString kTeamMoreMembersText = QStringLiteral("更多群成员");

// The user text of a failed team load: the unknown team for a 404, the failure's own text
// unless it is empty or only names an exception or the status.
QString teamProfileLoadError(const std::exception_ptr &failure);

// "聊天信息" before a team is known; with one "聊天信息(n)", n the member count the server
// gave, else the members listed.
QString teamChatInfoTitle(const TeamProfile *team);

// The own role in the team: the role of the first listed entry of the account; "member" when
// there is no team or the account is not listed.
QString teamSelfRole(const TeamProfile *team, const QString &selfAccid);
bool teamSelfListed(const TeamProfile *team, const QString &selfAccid);
// Staff may always invite; others when the team's invite mode is 1 (so without a team).
bool teamCanInvite(const TeamProfile *team, const QString &selfAccid);
// The share mode of the team's server extension: 0 or 1; anything unreadable counts as 1.
int teamShareModeOf(const TeamProfile &team);
bool teamCanShareCard(const TeamProfile *team, const QString &selfAccid);

// The members in the strip's order: owners, managers, then the rest, each in list order.
QList<TeamMemberInfo> teamCardMembers(const QList<TeamMemberInfo> &members);

// What the member strip shows.
struct TeamStripPlan
{
    int tiles = 0;      // member tiles, the first of teamCardMembers
    bool invite = false; // the "+" tile after them
    bool more = false;   // the "更多群成员" link under them

    bool operator==(const TeamStripPlan &) const = default;
};
// Collapsed, at most 20 members, 19 when the invite tile takes the last place.
TeamStripPlan teamStripPlan(int members, bool canInvite, bool expanded);

// "已邀请 n 人" and "已在群里 m 人" (each when not zero) joined by "，"; "没有新的成员" when both
// are empty.
QString teamInviteText(const TeamMembersAddResult &result);

// The shown label of a member: the name chain with the member's nickname and team nickname.
QString teamMemberLabel(const TeamMemberInfo &member);

} // namespace orvane

#include "im/teams/team_exit_records.h"

#include <QVariant>

namespace orvane {

// What a closed team card means for the team's conversation: `true` (the user left) is
// `Left`, a kind's name ("kicked", "dissolved") that kind; anything else none (reload).
std::optional<TeamExitKind> teamProfileExitOf(const QVariant &result);

} // namespace orvane
