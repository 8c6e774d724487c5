#pragma once

#include "core/records/team_profile.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace orvane {

inline constexpr int kTeamBatchLimit = 10;
inline const QString kTeamBatchLimitText = QStringLiteral("一次最多 10 人");

// Who is looking at the members list: their account and their role as loaded ("member" when
// they are not listed).
struct TeamViewer
{
    QString accid;
    QString role = QStringLiteral("member");

    bool owner() const { return role == QLatin1String("owner"); }
    bool staff() const { return owner() || role == QLatin1String("manager"); }
};
TeamViewer teamViewerOf(const TeamProfile *team, const QString &selfAccid);

// Whether the viewer may remove (and mute) the member: staff only, never themselves, never
// the owner, and a manager only ordinary members.
bool teamMemberActionable(const TeamViewer &viewer, const TeamMemberInfo &member);

// One entry of a member's menu: the value it runs and the text it shows.
struct TeamMemberMenuEntry
{
    QString value;
    QString text;

    bool operator==(const TeamMemberMenuEntry &) const = default;
};
// The menu of a member row, in the order it shows; empty when the viewer may not act on them.
QList<TeamMemberMenuEntry> teamMemberMenu(const TeamViewer &viewer, const TeamMemberInfo &member, bool cardsEnabled);

// The name a member goes by on the page: the viewer's remark for them, their team nickname,
// their nickname, else the name book's; "用户" when none is usable.
QString teamMemberPageLabel(const TeamMemberInfo &member, const QHash<QString, QString> &remarks);

// "群主", "管理员" or "成员", with " · 已禁言" for a muted member.
QString teamMemberSubtitle(const TeamMemberInfo &member);

// The sections of the list: "群主" and "管理员" when they have members, "成员" always, each
// with its members in the server's order.
struct TeamMemberSection
{
    QString heading;
    QList<int> members; // indexes into the member list
};
QList<TeamMemberSection> teamMemberSections(const QList<TeamMemberInfo> &members);

// "群成员" before a team is loaded, then "群成员（n）" with the entries listed.
QString teamMembersTitle(const TeamProfile *team);

// The report of a batch removal: "成功 n 人", and " / 失败：" with the failures joined by "、"
// when there are any.
QString teamBatchRemoveReport(int removed, const QStringList &failures);

} // namespace orvane
