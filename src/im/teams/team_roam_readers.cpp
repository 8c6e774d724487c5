/*
 * Binds a client, a session token and a team id into the page reader that team history loading
 * expects, and opens a row's history with it.
 */
#include "im/teams/team_roam_readers.h"

#include "core/api/core_client.h"

namespace orvane {

TeamHistoryPageReader teamHistoryPageReader(std::shared_ptr<CoreClient> client, QString token,
                                            std::optional<QString> teamId)
{
    const QString id = teamId.value_or(QString()).trimmed();
    // The closure holds its own client reference and copies, so it can outlive this call;
    // query.limit is not passed on.
    return [client = std::move(client), token = std::move(token), id](TeamHistoryQuery query) {
        return client->teamHistory(token, id, query.before, query.beginTime, query.endTime);
    };
}

QCoro::Task<MessagesPage> readOpenedConversationHistory(std::shared_ptr<CoreClient> client, QString token,
                                                        ConversationSummary row, PlainHistoryReader plainReader)
{
    // A missing team id becomes empty, which makes readOpenedHistory take the plain reader.
    const QString teamId = row.peer.teamId.value_or(QString());
    co_return co_await readOpenedHistory(teamHistoryPageReader(std::move(client), std::move(token), teamId),
                                         row.peer.isTeam(), std::move(plainReader), teamId);
}

} // namespace orvane
