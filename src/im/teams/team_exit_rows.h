#pragma once

#include "core/records/conversation_summary.h"
#include "im/teams/team_exit_records.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

struct TeamRefresh;

// Tests one team id (as a conversation row's candidate) against a set of teams.
using TeamIdTest = std::function<bool(const QString &teamId)>;

// Whether a team row stands for a team the test holds: any of its candidate team ids, in
// candidate order. Rows of people never do.
bool teamRowRetired(const ConversationSummary &row, const TeamIdTest &test, const QString &selfAccountId);

// The rows whose team the test does not hold, in their order.
QList<ConversationSummary> withoutExitedTeams(const QList<ConversationSummary> &rows, const TeamIdTest &test,
                                              const QString &selfAccountId);

// Whether a team row is the conversation of this team.
bool conversationMatchesTeam(const ConversationSummary &row, const QString &teamId, const QString &selfAccountId);

// What a live team event means for the own account: none for joins, events without an
// exit, an ended membership or no team; a kick or a leave only when it names nobody or names
// the own account (another member leaving must not end everybody's view of the team).
std::optional<TeamExitKind> exitKindForSelf(const TeamRefresh &refresh, const QString &selfAccountId);

// The history line's text for a kind ("群已解散", "被移出群聊", ...).
QString teamExitHistoryLine(TeamExitKind kind);

// The team's name for the history: "群聊" when empty or only the team id.
QString teamHistoryDisplayName(const QString &name, const QString &teamId);

} // namespace orvane
