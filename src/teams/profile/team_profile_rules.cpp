/*
 * Turns team records into what a team's card decides and says: who may invite or share, which
 * members are shown in what order, and how failures, invitations and the card's closing value
 * read. The functions keep no state between calls. Both permission checks go through teamSelfRole,
 * whose fallback is the plain member role, so an unlisted account never gains staff rights and
 * depends on the team's modes. teamStripPlan sees only counts; its tiles are a prefix of the list
 * teamCardMembers returns.
 */
#include "teams/profile/team_profile_rules.h"

#include "contacts/person_chain.h"
#include "core/base/json_in.h"
#include "core/transport/core_exception.h"
#include "core/transport/core_failures.h"

namespace orvane {
namespace {

const QString kOwnerRole = QStringLiteral("owner");
const QString kManagerRole = QStringLiteral("manager");

bool isStaffRole(const QString &role)
{
    return role == kOwnerRole || role == kManagerRole;
}

} // namespace

QString teamProfileLoadError(const std::exception_ptr &failure)
{
    // The pointer must hold an exception, since rethrowing a null one is undefined. Only a 404
    // returns from here; other failures fall through to the general text below.
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &core) {
        if (core.status() == 404)
            return kTeamNotFoundText;
    } catch (...) {
    }
    const QString text = presentError(failure).trimmed();
    // A raw exception text or a bare status says nothing to the user.
    if (text.isEmpty() || text.contains(QStringLiteral("Exception")) || text.contains(QStringLiteral("404")))
        return kTeamLoadFailedText;
    return text;
}

QString teamChatInfoTitle(const TeamProfile *team)
{
    if (!team)
        return QStringLiteral("聊天信息");
    // A count of zero or less means none was given: 0 with three listed members shows 3.
    const qsizetype count = team->memberCount > 0 ? team->memberCount : team->members.size();
    return QStringLiteral("聊天信息(%1)").arg(count);
}

QString teamSelfRole(const TeamProfile *team, const QString &selfAccid)
{
    if (team)
        for (const TeamMemberInfo &member : team->members)
            if (member.accid == selfAccid)
                return member.role;
    return QStringLiteral("member");
}

bool teamSelfListed(const TeamProfile *team, const QString &selfAccid)
{
    if (!team)
        return false;
    for (const TeamMemberInfo &member : team->members)
        if (member.accid == selfAccid)
            return true;
    return false;
}

bool teamCanInvite(const TeamProfile *team, const QString &selfAccid)
{
    return isStaffRole(teamSelfRole(team, selfAccid)) || (team ? team->inviteMode : 1) == 1;
}

int teamShareModeOf(const TeamProfile &team)
{
    const QString extension = team.serverExtension.trimmed();
    if (extension.isEmpty())
        return 1;
    const std::optional<Json> parsed = parseJsonIn(extension.toUtf8());
    if (!parsed || !parsed->is_object())
        return 1;
    const auto found = parsed->find("share_mode");
    if (found == parsed->end() || !found->is_number_integer())
        return 1;
    // Read in 64 bits so the range check sees the full value: 4294967296 gives 1 here, while
    // narrowing it to int first would make it 0.
    const auto mode = found->get<qint64>();
    return mode == 0 || mode == 1 ? int(mode) : 1;
}

bool teamCanShareCard(const TeamProfile *team, const QString &selfAccid)
{
    // The null test must come first because the team is dereferenced after it.
    return team && (isStaffRole(teamSelfRole(team, selfAccid)) || teamShareModeOf(*team) == 1);
}

QList<TeamMemberInfo> teamCardMembers(const QList<TeamMemberInfo> &members)
{
    QList<TeamMemberInfo> ordered;
    ordered.reserve(members.size());
    for (const QString &role : {kOwnerRole, kManagerRole})
        for (const TeamMemberInfo &member : members)
            if (member.role == role)
                ordered.append(member);
    // Unknown roles land in this last pass, so no member is dropped.
    for (const TeamMemberInfo &member : members)
        if (!isStaffRole(member.role))
            ordered.append(member);
    return ordered;
}

TeamStripPlan teamStripPlan(int members, bool canInvite, bool expanded)
{
    TeamStripPlan plan;
    plan.invite = canInvite;
    if (expanded) {
        plan.tiles = members;
        return plan;
    }
    // With 20 members, an inviter gets 19 tiles and the link; others get 20 tiles and no link.
    const int limit = canInvite ? 19 : 20;
    plan.tiles = qMin(members, limit);
    plan.more = members > plan.tiles;
    return plan;
}

QString teamInviteText(const TeamMembersAddResult &result)
{
    QStringList parts;
    if (!result.added.isEmpty())
        parts.append(QStringLiteral("已邀请 %1 人").arg(result.added.size()));
    if (!result.skipped.isEmpty())
        parts.append(QStringLiteral("已在群里 %1 人").arg(result.skipped.size()));
    return parts.isEmpty() ? QStringLiteral("没有新的成员") : parts.join(QStringLiteral("，"));
}

QString teamMemberLabel(const TeamMemberInfo &member)
{
    return personChainName(member.accid, member.nickname, std::nullopt, member.teamNick);
}

} // namespace orvane

namespace orvane {

std::optional<TeamExitKind> teamProfileExitOf(const QVariant &result)
{
    // The type is tested before converting because toBool also accepts strings: "kicked" would
    // convert to true and count as Left.
    if (result.typeId() == QMetaType::Bool)
        return result.toBool() ? std::optional(TeamExitKind::Left) : std::nullopt;
    if (result.typeId() == QMetaType::QString)
        return teamExitKindFromName(result.toString());
    return std::nullopt;
}

} // namespace orvane
