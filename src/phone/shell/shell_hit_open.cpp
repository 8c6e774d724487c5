/*
 * Turns a tapped search hit into a conversation to open, an add-friend prompt or an empty result.
 * A person hit asks the server first, and a friendship refusal ends there with the prompt. Team
 * hits, and person hits still without a conversation, go on to a second step that builds a row
 * from the hit itself. Group hits are first rewritten as message hits, so they take the team path.
 */
#include "phone/shell/shell_hit_open.h"

#include "chat/screens/chat_need_friend.h"
#include "im/session/nim_conversation_ids.h"

namespace orvane {

namespace {

bool isTeamType(int type) { return type == 2 || type == 3; }

// A person conversation the server would not open for a reason other than friendship.
QCoro::Task<ConversationSummary> fallbackPersonRow(ShellHitPorts ports, QString account, QString title)
{
    ConversationSummary row;
    row.id = 0;
    row.peer.convType = QStringLiteral("p2p");
    row.peer.accid = account;
    row.peer.nickname = title;
    if (ports.officialNimId)
        row.nimConversationId = co_await ports.officialNimId(account, 1);
    co_return row;
}

// Builds the conversation for a hit that has none yet; a friendship refusal is passed up.
QCoro::Task<std::optional<ConversationSummary>> conversationForHit(ShellHitPorts ports, MessageSearchHit hit)
{
    if (isTeamType(hit.conversationType)) {
        const QString teamId = hit.teamId.value_or(QString()).trimmed();
        if (teamId.isEmpty())
            co_return std::nullopt;
        // Id 0 also stays when getTeam is unset; the row is built either way.
        qint64 id = 0;
        try {
            if (ports.getTeam)
                id = (co_await ports.getTeam(teamId)).conversationId;
        } catch (...) {
            // The team cannot be fetched: its conversation still opens, without a server id.
            id = 0;
        }
        ConversationSummary row;
        row.id = id;
        row.peer.convType = QStringLiteral("team");
        row.peer.accid = QString();
        row.peer.teamId = teamId;
        row.peer.name = hit.conversationTitle;
        // The hit's own type is passed on, so a super team (3) is not looked up as a team (2).
        if (ports.officialNimId)
            row.nimConversationId = co_await ports.officialNimId(teamId, hit.conversationType);
        co_return row;
    }
    const QString account = hit.peerAccid.value_or(QString()).trimmed();
    if (account.isEmpty())
        co_return std::nullopt;
    // C++ forbids co_await inside a catch handler, so the failure is stored and the fallback row
    // is awaited after the handler has ended.
    std::exception_ptr failure;
    try {
        if (ports.openConversation)
            co_return co_await ports.openConversation(account);
    } catch (...) {
        failure = std::current_exception();
    }
    // A friendship refusal must not fall through to the fallback row; the caller turns it into the
    // prompt.
    if (failure && needsAddFriend(failure))
        std::rethrow_exception(failure);
    co_return co_await fallbackPersonRow(ports, account, hit.conversationTitle);
}

} // namespace

QCoro::Task<ShellHitOpening> planMessageHitOpening(ShellHitPorts ports, MessageSearchHit hit)
{
    ShellHitOpening opening;
    std::optional<ConversationSummary> conversation;
    if (!isTeamType(hit.conversationType)) {
        QString account = hit.peerAccid.value_or(QString()).trimmed();
        // A hit without its own account can still name the person through the scanned row.
        if (account.isEmpty() && hit.conversation)
            account = hit.conversation->peer.accid.trimmed();
        if (!account.isEmpty() && ports.openConversation) {
            std::exception_ptr failure;
            try {
                const ConversationSummary opened = co_await ports.openConversation(account);
                conversation = hit.conversation ? withCoreConversationId(*hit.conversation, opened.id, opened.peer)
                                                : opened;
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure && needsAddFriend(failure)) {
                opening.prompt = AddFriendPrompt{account, hit.conversationTitle};
                co_return opening;
            }
        }
    }
    // A person hit gets here when the first attempt failed for another reason, or had no account
    // or port. With a peerAccid and the port set, the server is asked once more before the
    // fallback row is made.
    if (!conversation) {
        try {
            conversation = co_await conversationForHit(ports, hit);
        } catch (...) {
            // Other errors, such as a failed IM id lookup, leave both fields of the result empty.
            if (needsAddFriend(std::current_exception()))
                opening.prompt = AddFriendPrompt{hit.peerAccid.value_or(QString()).trimmed(), hit.conversationTitle};
            co_return opening;
        }
    }
    opening.conversation = std::move(conversation);
    co_return opening;
}

MessageSearchHit messageHitForGroup(const GroupSearchHit &hit)
{
    MessageSearchHit message;
    message.text = QString();
    message.sentAt = 0;
    message.conversationTitle = hit.title();
    message.conversationType = 2;
    message.teamId = hit.teamId;
    message.fromCloud = false;
    return message;
}

} // namespace orvane
