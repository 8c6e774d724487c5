/*
 * Decides what the members page says and allows, as plain functions over a loaded team with no
 * state between them. teamViewerOf finds the viewer's role, teamMemberActionable turns that role
 * and the member's into a yes or no, and teamMemberMenu builds on both. The remaining functions
 * produce labels, sections and reports. Roles are compared as strings, and an unknown one is
 * treated as an ordinary member in most places.
 */
#include "teams/members/team_member_rules.h"

#include "contacts/person_chain.h"

namespace orvane {

TeamViewer teamViewerOf(const TeamProfile *team, const QString &selfAccid)
{
    // The role starts as "member" from the struct's default, so a viewer who is not listed, or a
    // team not yet loaded, gets no staff rights.
    TeamViewer viewer{selfAccid};
    if (team)
        for (const TeamMemberInfo &member : team->members)
            if (member.accid == selfAccid) {
                viewer.role = member.role;
                break;
            }
    return viewer;
}

bool teamMemberActionable(const TeamViewer &viewer, const TeamMemberInfo &member)
{
    if (!viewer.staff() || member.accid == viewer.accid || member.role == QLatin1String("owner"))
        return false;
    // Owners and the viewer are already ruled out here, so an owner may act on anyone left and a
    // manager on anyone left who is not a manager.
    return viewer.owner() || member.role != QLatin1String("manager");
}

// The order of the appends is the order shown. With cards on, an owner looking at an unmuted
// manager gets profile, remove, manager-off, transfer, nick, mute; a manager looking at an unmuted
// ordinary member gets profile, remove, nick, mute.
QList<TeamMemberMenuEntry> teamMemberMenu(const TeamViewer &viewer, const TeamMemberInfo &member, bool cardsEnabled)
{
    QList<TeamMemberMenuEntry> menu;
    if (!teamMemberActionable(viewer, member))
        return menu;
    if (cardsEnabled)
        menu.append({QStringLiteral("profile"), QStringLiteral("看资料")});
    menu.append({QStringLiteral("remove"), QStringLiteral("移出群聊")});
    const TeamMemberMenuEntry nick{QStringLiteral("nick"), QStringLiteral("修改群昵称")};
    if (viewer.owner()) {
        if (member.role == QLatin1String("manager"))
            menu.append({QStringLiteral("manager-off"), QStringLiteral("取消管理员")});
        else
            menu.append({QStringLiteral("manager-on"), QStringLiteral("设为管理员")});
        menu.append({QStringLiteral("transfer"), QStringLiteral("转让群主")});
        // A manager may rename only someone whose role is exactly "member". A member with an
        // unknown role passes teamMemberActionable but gets no nick entry.
        menu.append(nick);
    } else if (member.role == QLatin1String("member") && member.accid != viewer.accid) {
        menu.append(nick);
    }
    // Muting follows the same rule as removing, so it is always offered here.
    if (member.chatBanned)
        menu.append({QStringLiteral("unmute"), QStringLiteral("解除禁言")});
    else
        menu.append({QStringLiteral("mute"), QStringLiteral("禁言")});
    return menu;
}

QString teamMemberPageLabel(const TeamMemberInfo &member, const QHash<QString, QString> &remarks)
{
    // A missing remark is passed on as nullopt, so it stays distinct from a remark that is present
    // but empty.
    const auto remark = remarks.constFind(member.accid);
    return personChainName(member.accid, member.nickname,
                           remark == remarks.constEnd() ? std::nullopt : std::optional<QString>(*remark),
                           member.teamNick);
}

QString teamMemberSubtitle(const TeamMemberInfo &member)
{
    QString role = QStringLiteral("成员");
    if (member.role == QLatin1String("owner"))
        role = QStringLiteral("群主");
    else if (member.role == QLatin1String("manager"))
        role = QStringLiteral("管理员");
    return member.chatBanned ? role + QStringLiteral(" · 已禁言") : role;
}

QList<TeamMemberSection> teamMemberSections(const QList<TeamMemberInfo> &members)
{
    TeamMemberSection owners{QStringLiteral("群主"), {}};
    TeamMemberSection managers{QStringLiteral("管理员"), {}};
    TeamMemberSection others{QStringLiteral("成员"), {}};
    // Indexes are stored, not copies, so the sections fit only the list they were built from.
    // Roles member, owner, member give owners [1] and others [0, 2].
    for (qsizetype i = 0; i < members.size(); ++i) {
        const QString &role = members.at(i).role;
        (role == QLatin1String("owner") ? owners : role == QLatin1String("manager") ? managers : others)
            .members.append(int(i));
    }
    QList<TeamMemberSection> sections;
    if (!owners.members.isEmpty())
        sections.append(std::move(owners));
    if (!managers.members.isEmpty())
        sections.append(std::move(managers));
    // Added even when empty, so the result has at least one section.
    sections.append(std::move(others));
    return sections;
}

QString teamMembersTitle(const TeamProfile *team)
{
    if (!team)
        return QStringLiteral("群成员");
    return QStringLiteral("群成员（%1）").arg(team->members.size());
}

// With removed 3 and failures 甲 and 乙 the text is "成功 3 人 / 失败：甲、乙".
QString teamBatchRemoveReport(int removed, const QStringList &failures)
{
    const QString done = QStringLiteral("成功 %1 人").arg(removed);
    if (failures.isEmpty())
        return done;
    return done + QStringLiteral(" / 失败：") + failures.join(QStringLiteral("、"));
}

} // namespace orvane
