/*
 * Asks the product server for the real row behind a tapped conversation and reports how the chat
 * should open. The seed picks the path: a team is fetched by team id, a person's conversation is
 * opened by account. Two refusals get outcomes of their own, and the seed travels with them. Other
 * standard exceptions end in the seed as an ordinary row.
 */
#include "notices/message_notify_open.h"

#include "core/api/core_client.h"
#include "core/transport/core_exception.h"
#include "core/transport/kick_hub.h"
#include "im/session/nim_conversation_ids.h"

#include <exception>
#include <utility>

namespace orvane {
namespace {

inline const QString kNeedFriendMessage = QStringLiteral("请先添加对方为好友");

// Builds the row from the server's team but keeps the seed's IM conversation id, whose type number
// tells a super team from a team. A server conversation id below 1 counts as missing, so the
// seed's id stays.
ConversationSummary teamRowOf(const TeamProfile &team, const ConversationSummary &seed)
{
    ConversationSummary row;
    row.id = team.conversationId >= 1 ? team.conversationId : seed.id;
    row.peer.convType = QStringLiteral("team");
    row.peer.avatarUrl = team.avatarUrl;
    row.peer.teamId = team.teamId;
    row.peer.name = team.name;
    row.peer.memberCount = team.memberCount;
    row.nimConversationId = seed.nimConversationId;
    return row;
}

} // namespace

// The parameters are taken by value because the coroutine still uses them after suspending, when
// references to the caller's objects could be gone.
QCoro::Task<MessageNotifyResolved> resolveMessageNotifyConversation(std::shared_ptr<CoreClient> client,
                                                                    SessionInfo session, ConversationSummary seed,
                                                                    bool offline)
{
    if (offline || !client)
        co_return MessageNotifyResolved{MessageNotifyResolved::Kind::row, seed};
    std::exception_ptr failure;
    try {
        if (seed.peer.isTeam()) {
            const QString teamId = seed.peer.teamId.value_or(QString()).trimmed();
            if (teamId.isEmpty())
                co_return MessageNotifyResolved{MessageNotifyResolved::Kind::row, seed};
            const TeamProfile team = co_await client->getTeam(session.token, teamId);
            co_return MessageNotifyResolved{MessageNotifyResolved::Kind::row, teamRowOf(team, seed)};
        }
        const QString accid = seed.peer.accid.trimmed();
        if (accid.isEmpty())
            co_return MessageNotifyResolved{MessageNotifyResolved::Kind::row, seed};
        const ConversationSummary opened = co_await client->openConversation(session.token, accid);
        co_return MessageNotifyResolved{MessageNotifyResolved::Kind::row,
                                        withCoreConversationId(seed, opened.id, opened.peer)};
    } catch (const CoreException &error) {
        // The status alone is not enough: the message must match exactly, and a 403 with other
        // wording opens the seed like an ordinary failure.
        if (error.status() == 403 && error.message() == kNeedFriendMessage)
            co_return MessageNotifyResolved{MessageNotifyResolved::Kind::needFriend, seed};
        // A 401 whose code marks a replaced session is not reported as unauthorized; it too falls
        // through to the seed.
        if (error.status() == 401 && !isSessionReplaced(error.code()))
            co_return MessageNotifyResolved{MessageNotifyResolved::Kind::unauthorized, seed};
    } catch (const std::exception &) {
    }
    // Anything else: the chat opens on what the tap carried.
    co_return MessageNotifyResolved{MessageNotifyResolved::Kind::row, seed};
}

} // namespace orvane
