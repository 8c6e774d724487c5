#pragma once

#include "core/records/conversation_summary.h"
#include "im/teams/team_roam_history.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;

// The product server's history of one team for a session, as the chat page and the desktop
// home page it: the trimmed team id (empty when none, which the client refuses), the
// query's cursor and time window, 50 items. The client keeps the id one encoded segment.
TeamHistoryPageReader teamHistoryPageReader(std::shared_ptr<CoreClient> client, QString token,
                                            std::optional<QString> teamId);

// The desktop home's first page of a conversation shown in a child window: a team row
// with a team id reads the team's server history, falling back to the plain reader (the
// read model's message list of the row); any other row reads the plain reader.
QCoro::Task<MessagesPage> readOpenedConversationHistory(std::shared_ptr<CoreClient> client, QString token,
                                                        ConversationSummary row, PlainHistoryReader plainReader);

} // namespace orvane
