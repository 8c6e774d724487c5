/*
 * Finds or opens the one-to-one conversation of a friend, joining the product server's row with
 * what the IM SDK knows. The server's row is the base in both functions; the SDK adds the muted
 * flag when finding and a missing IM id when opening. Finding turns failed reads into a lesser
 * answer, while opening passes on a failed server open or id lookup and ignores a failed sign-in.
 */
#include "people/friend_profile_chat.h"

#include "core/api/core_client.h"
#include "im/read/nim_read_port.h"
#include "im/session/nim_conversation_ids.h"
#include "im/session/nim_session.h"

namespace orvane {

QCoro::Task<std::optional<ConversationSummary>> findFriendConversation(
    std::shared_ptr<CoreClient> client, SessionInfo session, QString accid,
    std::optional<FriendConversationMuteSource> mute)
{
    QList<ConversationSummary> rows;
    try {
        rows = co_await client->listConversations(session.token);
    } catch (...) {
        co_return std::nullopt; // without the list the page simply has no chat block
    }
    std::optional<ConversationSummary> found;
    for (const ConversationSummary &row : rows) {
        if (!row.peer.isTeam() && row.peer.accid == accid) {
            found = row;
            break;
        }
    }
    if (!found || !mute || !mute->port)
        co_return found;
    // The SDK's ids are compared trimmed and in lower case, so " Ab1 " matches "ab1". The search
    // of the server's rows above is exact.
    const QString wanted = found->peer.accid.trimmed().toLower();
    try {
        const QList<ConversationSummary> sdkRows = co_await mute->port->listConversations(mute->local, session.accid);
        for (const ConversationSummary &sdkRow : sdkRows) {
            if (sdkRow.peer.isTeam() || sdkRow.peer.accid.trimmed().toLower() != wanted)
                continue;
            // The first matching SDK row settles the flag; the loop ends there whether or not it
            // differed.
            if (sdkRow.muted != found->muted)
                found = found->copyWith({.muted = sdkRow.muted});
            break;
        }
    } catch (...) {
        // The server's flag stands.
    }
    co_return found;
}

QCoro::Task<ConversationSummary> openFriendConversation(std::shared_ptr<CoreClient> client, SessionInfo session,
                                                        QString accid, std::shared_ptr<NimSession> nim,
                                                        std::function<bool()> stillWanted)
{
    ConversationSummary conversation = co_await client->openConversation(session.token, accid);
    // An id made up of blanks counts as missing.
    if (conversation.nimConversationId && !conversation.nimConversationId->trimmed().isEmpty())
        co_return conversation;
    if (!nim)
        co_return conversation;
    try {
        co_await nim->ensureLoggedIn(session.accid, session.token, client);
    } catch (...) {
        // The chat signs in again itself; the id is only a head start.
    }
    // Asked after the sign-in, which may take a while, so that a page gone by then skips the id
    // lookup. An empty function counts as still wanted.
    if (stillWanted && !stillWanted())
        co_return conversation;
    const std::optional<QString> nimId = co_await nim->conversationIds().officialNimConversationId(accid, 1);
    // Without a usable id the row goes back as the server gave it.
    if (nimId && !nimId->isEmpty())
        conversation = conversation.copyWith({.nimConversationId = *nimId});
    co_return conversation;
}

} // namespace orvane
