/*
 * Decides which conversation rows belong to teams the user has left, what a live team event means
 * for the own account, and how a history line reads. Row checks go through the row's candidate
 * team ids, and the caller supplies the set of left teams as a test, so nothing here holds state.
 */
#include "im/teams/team_exit_rows.h"

#include "im/read/nim_conversation_mapping.h"
#include "im/teams/team_events.h"

#include <algorithm>

namespace orvane {

bool teamRowRetired(const ConversationSummary &row, const TeamIdTest &test, const QString &selfAccountId)
{
    // Calling an empty std::function would throw, so without a test no row counts as retired.
    if (!row.peer.isTeam() || !test)
        return false;
    const QStringList candidates = teamIdCandidates(row, selfAccountId);
    return std::any_of(candidates.cbegin(), candidates.cend(), test);
}

QList<ConversationSummary> withoutExitedTeams(const QList<ConversationSummary> &rows, const TeamIdTest &test,
                                              const QString &selfAccountId)
{
    QList<ConversationSummary> kept;
    kept.reserve(rows.size());
    for (const ConversationSummary &row : rows) {
        if (!teamRowRetired(row, test, selfAccountId))
            kept.append(row);
    }
    return kept;
}

bool conversationMatchesTeam(const ConversationSummary &row, const QString &teamId, const QString &selfAccountId)
{
    if (!row.peer.isTeam())
        return false;
    const std::optional<QString> id = canonicalTeamId(teamId, selfAccountId);
    // The candidates are compared as exact strings, so the given id has to be made canonical
    // first; one that yields no id or an empty one matches no row.
    return id && !id->isEmpty() && teamIdCandidates(row, selfAccountId).contains(*id);
}

std::optional<TeamExitKind> exitKindForSelf(const TeamRefresh &refresh, const QString &selfAccountId)
{
    if (refresh.joined || !refresh.exit || *refresh.exit == TeamExitKind::Ended || !refresh.teamId
        || refresh.teamId->trimmed().isEmpty())
        return std::nullopt;
    // Only kicks and leaves are checked against the member list; a dissolution concerns everybody
    // and passes whatever the list holds. A kick naming "a" and "b" gives nothing for own account
    // "c", while a kick with an empty list counts as the own one.
    const bool aboutMembers = *refresh.exit == TeamExitKind::Kicked || *refresh.exit == TeamExitKind::Left;
    if (aboutMembers && !refresh.memberIds.isEmpty()) {
        const QString self = selfAccountId.trimmed();
        // With members named but the own id unknown, the event cannot be tied to this account, so
        // the team stays.
        if (self.isEmpty() || !refresh.memberIds.contains(self))
            return std::nullopt;
    }
    return refresh.exit;
}

QString teamExitHistoryLine(TeamExitKind kind)
{
    switch (kind) {
    case TeamExitKind::Dissolved:
        return QStringLiteral("群已解散");
    case TeamExitKind::Kicked:
        return QStringLiteral("被移出群聊");
    case TeamExitKind::Ended:
        return QStringLiteral("群已失效 · 离线对账");
    case TeamExitKind::Joined:
        return QStringLiteral("入群");
    case TeamExitKind::Transferred:
        return QStringLiteral("群主转让");
    case TeamExitKind::Manager:
        return QStringLiteral("管理员变更");
    case TeamExitKind::Left:
        return QStringLiteral("群通知");
    }
    // The switch has no default, so a compiler can warn about a newly added kind; this line covers
    // a value outside the enum.
    return QStringLiteral("群通知");
}

QString teamHistoryDisplayName(const QString &name, const QString &teamId)
{
    const QString trimmed = name.trimmed();
    const QString id = teamId.trimmed();
    // Both sides are trimmed before the comparison, so the name " 42 " for team "42" counts as
    // just the id.
    if (trimmed.isEmpty() || (!id.isEmpty() && trimmed == id))
        return QStringLiteral("群聊");
    return trimmed;
}

} // namespace orvane
