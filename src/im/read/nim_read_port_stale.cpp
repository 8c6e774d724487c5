/*
 * Turns a listing into changes of the stale-team set and runs the purge of a single stale
 * conversation. The first part compares mapped, kept and joined teams in staleTeamChangeOf and
 * hands the result to the registered controller. The second asks the purge schedule before the
 * delete and reports the outcome to it afterwards, whether or not the delete worked.
 */
#include "im/read/nim_read_port_stale.h"

#include "core/transport/errors.h"
#include "im/housekeeping/stale_purge_schedule.h"
#include "im/read/nim_conversation_mapping.h"
#include "im/read/nim_read_port_support.h"
#include "im/teams/team_stale_controller.h"
#include "im/stores/team_stale_store.h"

#include <QSet>

namespace orvane {
namespace {

// The first candidate id that passes isStaleTeamId, trimmed so that it compares equal to the ids
// in the sets below. A row without one is ignored by both callers.
std::optional<QString> staleFirstPatternCandidate(const ConversationSummary &row, const QString &selfAccid)
{
    for (const QString &candidate : teamIdCandidates(row, selfAccid)) {
        if (isStaleTeamId(candidate))
            return candidate.trimmed();
    }
    return std::nullopt;
}

} // namespace

StaleTeamChange staleTeamChangeOf(const QList<ConversationSummary> &rows, const JoinedTeamCounts &joined,
                                  const QString &selfAccid, const QList<ConversationSummary> &kept)
{
    StaleTeamChange change;
    QSet<QString> joinedSet;
    for (auto it = joined.cbegin(); it != joined.cend(); ++it) {
        // Brought to canonical form first; ids that fail or repeat are skipped.
        const std::optional<QString> id = canonicalTeamId(it.key(), selfAccid);
        if (!id || !isStaleTeamId(*id) || joinedSet.contains(id->trimmed()))
            continue;
        joinedSet.insert(id->trimmed());
        change.joinedIds.append(id->trimmed());
    }
    // One kept row is enough to keep its team out of the stale ids, even if another row of that
    // team was dropped.
    QSet<QString> keptSet;
    for (const ConversationSummary &row : kept) {
        if (!row.peer.isTeam())
            continue;
        if (const auto id = staleFirstPatternCandidate(row, selfAccid))
            keptSet.insert(*id);
    }
    QSet<QString> added;
    for (const ConversationSummary &row : rows) {
        if (!row.peer.isTeam())
            continue;
        const auto id = staleFirstPatternCandidate(row, selfAccid);
        // With rows for teams A, B and B, A kept and neither joined, only B is added, and once.
        if (!id || keptSet.contains(*id) || joinedSet.contains(*id) || added.contains(*id))
            continue;
        added.insert(*id);
        change.staleIds.append(*id);
    }
    return change;
}

QCoro::Task<void> noteStaleTeamConversations(QList<ConversationSummary> rows, std::optional<JoinedTeamCounts> joined,
                                             QString selfAccid, QList<ConversationSummary> kept)
{
    StaleTeamConversationController *controller = activeStaleTeamController();
    if (!controller || !joined)
        co_return;
    const StaleTeamChange change = staleTeamChangeOf(rows, *joined, selfAccid, kept);
    // The two lists share no id, since joined teams are left out of `staleIds`.
    co_await controller->removeAll(change.joinedIds);
    // The home shell may have gone (and unregistered its controller) in the meantime.
    if (activeStaleTeamController() != controller)
        co_return;
    co_await controller->addAll(change.staleIds);
}

QCoro::Task<void> purgeStaleConversation(StaleTeamPurgeSchedule *schedule, ConversationDelete remove,
                                         std::function<void(QString)> log, QString nimId, bool localOnly)
{
    // Noted before the check, so the schedule learns of the id even when it refuses an attempt
    // now.
    schedule->noteNim(nimId);
    if (!schedule->allow(nimId))
        co_return;
    // Stays empty when the delete succeeds. For a conversation that was already gone, both
    // `failure` and `gone` are set.
    std::optional<QString> failure;
    bool gone = false;
    try {
        co_await remove(nimId, localOnly);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        failure = failureText(error);
        gone = nimConversationAlreadyGone(error);
    }
    // Placed after the handler because C++ does not allow co_await inside a catch block.
    co_await finishStaleLocalPurge(schedule, gone, failure, std::move(log), nimId);
}

} // namespace orvane
