#pragma once

#include "core/records/conversation_summary.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace orvane {

// Member counts of the joined teams by team id. Absent (none) where used means the
// joined-team list is unknown; an empty map means the user is in no team.
using JoinedTeamCounts = QMap<QString, int>;

// The rows that stay after team reconciliation, and the IM ids of the team rows dropped.
struct TeamConversationReconcile
{
    QList<ConversationSummary> remaining;
    QStringList droppedNimIds;

    bool operator==(const TeamConversationReconcile &) const = default;
};

// Drops team rows whose team is not among the joined teams and gives the kept ones their
// member count. Without counts nothing is dropped.
TeamConversationReconcile reconcileTeamConversations(const QList<ConversationSummary> &rows,
                                                     const std::optional<JoinedTeamCounts> &memberCounts,
                                                     const QString &selfAccid);

// The conversation delete of the read port: IM conversation id and whether only the local
// database is touched.
using ConversationDelete = std::function<QCoro::Task<void>(QString imConversationId, bool localOnly)>;

// Deletes the conversations from the local database one after another; the first failure
// ends the purge and reaches the caller.
QCoro::Task<void> purgeStaleTeamConversationsLocalOnly(ConversationDelete remove, QStringList imConversationIds);

} // namespace orvane
