/*
 * Matches conversation rows against the joined teams, splitting them into rows to keep and IM ids
 * to delete, and runs that deletion through a callback awaited one conversation at a time.
 */
#include "im/teams/team_reconcile.h"

#include "im/read/nim_conversation_mapping.h"

namespace orvane {

TeamConversationReconcile reconcileTeamConversations(const QList<ConversationSummary> &rows,
                                                     const std::optional<JoinedTeamCounts> &memberCounts,
                                                     const QString &selfAccid)
{
    TeamConversationReconcile result;
    if (!memberCounts) {
        result.remaining = rows;
        return result;
    }
    // Counts are keyed anew by canonical id for the lookup below; a key without one is skipped,
    // and when two keys share one, the later count replaces the earlier.
    QMap<QString, int> counts;
    for (auto it = memberCounts->cbegin(); it != memberCounts->cend(); ++it) {
        const auto id = canonicalTeamId(it.key(), selfAccid);
        if (id && !id->isEmpty())
            counts.insert(*id, it.value());
    }
    for (const ConversationSummary &row : rows) {
        if (!row.peer.isTeam()) {
            result.remaining.append(row);
            continue;
        }
        std::optional<int> count;
        for (const QString &candidate : teamIdCandidates(row, selfAccid)) {
            if (counts.contains(candidate)) {
                count = counts.value(candidate);
                break;
            }
        }
        if (count) {
            ConversationSummary kept = row;
            kept.peer.memberCount = *count;
            kept.senderAccid.reset();
            result.remaining.append(kept);
        } else if (const QString nimId = row.nimConversationId.value_or(QString()); !nimId.isEmpty()) {
            // A team row without an IM id leaves the list too, but unreported, as there is nothing
            // to delete it by.
            result.droppedNimIds.append(nimId);
        }
    }
    return result;
}

QCoro::Task<void> purgeStaleTeamConversationsLocalOnly(ConversationDelete remove, QStringList imConversationIds)
{
    for (const QString &id : imConversationIds)
        co_await remove(id, true);
}

} // namespace orvane
