#pragma once

#include "core/records/conversation_summary.h"
#include "im/teams/team_reconcile.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace orvane {

class StaleTeamConversationController;
class StaleTeamPurgeSchedule;

// What a listing teaches the stale-team set: the joined teams are not stale, the teams of
// mapped team rows that were not kept are.
struct StaleTeamChange
{
    QStringList joinedIds; // to remove
    QStringList staleIds;  // to add, in row order, once each

    bool operator==(const StaleTeamChange &) const = default;
};

StaleTeamChange staleTeamChangeOf(const QList<ConversationSummary> &rows, const JoinedTeamCounts &joined,
                                  const QString &selfAccid, const QList<ConversationSummary> &kept);

// Applies the change to the registered stale-team controller (removals first, both waited
// for). Does nothing while no controller is registered or the joined teams are unknown.
QCoro::Task<void> noteStaleTeamConversations(QList<ConversationSummary> rows, std::optional<JoinedTeamCounts> joined,
                                             QString selfAccid, QList<ConversationSummary> kept);

// The listing's purge step for one stale conversation: noted in the schedule, deleted
// through `remove` when the schedule allows an attempt now, and the outcome reported to the
// schedule (a conversation the SDK no longer has counts as gone); the schedule's lines go to
// `log`. A failed delete does not fail the step.
QCoro::Task<void> purgeStaleConversation(StaleTeamPurgeSchedule *schedule, ConversationDelete remove,
                                         std::function<void(QString)> log, QString nimId, bool localOnly);

} // namespace orvane
