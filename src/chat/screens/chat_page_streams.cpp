/*
 * Applies revokes and edits that arrive from the IM message service to the open chat page. Both
 * listeners keep their connection in wires_ and pass whole batches to a handler, which drops items
 * of other conversations and changes a working copy of messages_. A revoke removes the row and,
 * when notices are on, records a recall line in recallLines_; an edit replaces the row with a copy
 * holding the new body. showMessages runs once per batch, and only if a row changed.
 */
#include "chat/screens/chat_page_state.h"

#include "chat/screens/chat_message_list_model.h"
#include "chat/screens/chat_recall_notices.h"
#include "core/base/instant_millis.h"

#include "im/send/message_ops_local_recall.h"
#include "im/session/nim_conversation_ids.h"
#include "im/session/nim_session.h"
#include "imsdk/nim_message_service.h"
#include "imsdk/nim_sdk.h"

namespace orvane {
namespace {

std::optional<QString> streamsNonBlank(const QString &value)
{
    const QString trimmed = value.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The listed message a revoke names: by client id first, else by server id.
qsizetype streamsIndexOfRefer(const ChatHistory &list, const NimMessageRefer &refer)
{
    // A blank id counts as absent, so it can never match a row that has no id itself.
    if (const auto clientId = streamsNonBlank(refer.messageClientId.value_or(QString()))) {
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list.at(i)->clientMsgId == *clientId)
                return i;
    }
    // Also reached when a client id was given but no row carries it.
    if (const auto serverId = streamsNonBlank(refer.messageServerId)) {
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list.at(i)->serverMsgId.value_or(QString()) == *serverId)
                return i;
    }
    return -1;
}

// The listed message an edit names: the first with its client id or its server id.
qsizetype streamsIndexOfModified(const ChatHistory &list, const QString &clientId, const QString &serverId)
{
    // One pass tests both ids, so the earliest row matching either wins. With server id S on row 0
    // and client id C on row 1, this returns 0 for C and S, while streamsIndexOfRefer returns 1.
    for (qsizetype i = 0; i < list.size(); ++i) {
        const ChatMessage &m = *list.at(i);
        // The emptiness checks matter: a row without a server id reads as an empty string here and
        // would equal an empty serverId.
        if ((!clientId.isEmpty() && m.clientMsgId == clientId)
            || (!serverId.isEmpty() && m.serverMsgId.value_or(QString()) == serverId))
            return i;
    }
    return -1;
}

} // namespace

NimMessageService *ChatPageState::messageStreams() const
{
    // A stream supplied through services_ wins over the session's own. With neither the result is
    // null, and both listen methods then do nothing.
    if (services_.messageStreams)
        return services_.messageStreams;
    return params_.nim ? &params_.nim->sdk().messageService() : nullptr;
}

void ChatPageState::listenRevokes()
{
    NimMessageService *streams = messageStreams();
    if (!streams)
        return;
    // A stream that cannot be listened to leaves the page as it is.
    if (const auto wire = connect(streams, &NimMessageService::revokeNotifications, this,
                                  [this](const QList<NimMessageRevokeNotification> &n) { onRevoked(n); }))
        wires_.append(wire);
}

void ChatPageState::listenMessagesModified()
{
    NimMessageService *streams = messageStreams();
    if (!streams)
        return;
    if (const auto wire = connect(streams, &NimMessageService::messagesModified, this,
                                  [this](const QList<NimMessage> &m) { onMessagesModified(m); }))
        wires_.append(wire);
}

bool ChatPageState::referConversationMatches(const QString &conversationId) const
{
    const QString id = conversationId.trimmed();
    if (id.isEmpty())
        return false;
    // When the page has an IM id, that id alone decides; type and peer are not tried after a
    // mismatch.
    const QString own = historyConversation().nimConversationId.value_or(QString()).trimmed();
    if (!own.isEmpty())
        return id == own;
    // Without an IM id of its own the page knows its conversation by type and peer.
    const auto parsed = parseNimConversationId(id);
    if (!parsed || parsed->type != conversationTypeCode())
        return false;
    // A team is compared by team id, a single chat by the peer's account. An empty target matches
    // nothing.
    const PeerInfo &peer = params_.conversation.peer;
    const QString target = (isTeam() ? peer.teamId.value_or(QString()) : peer.accid).trimmed();
    return !target.isEmpty() && parsed->last.trimmed() == target;
}

bool ChatPageState::rememberRefer(const NimMessageRefer &refer, const QString &revoker)
{
    // The anchor is the client id, or the server id behind a prefix: server id 42 without a client
    // id gives "s:42". With neither id there is nothing to anchor to and no line is recorded.
    QString anchor = refer.messageClientId.value_or(QString()).trimmed();
    if (anchor.isEmpty()) {
        const QString serverId = refer.messageServerId.trimmed();
        if (serverId.isEmpty())
            return false;
        anchor = QStringLiteral("s:") + serverId;
    }
    // A revoke that names no account is credited to the message's sender. If that is blank too,
    // the peer wording is used, even if the session account were empty.
    const QString recaller = streamsNonBlank(revoker).value_or(refer.senderId.trimmed());
    const QString text = !recaller.isEmpty() && recaller == params_.session.accid ? kOwnRecallHint : kPeerRecallHint;
    // A creation time of zero or less is treated as unknown, and the line is placed at the current
    // time.
    const std::optional<Instant> created = refer.createTime > 0 ? instantFromMillis(refer.createTime) : std::nullopt;
    const Instant at = created.value_or(clock().nowMicros());
    return rememberRecallNotice(recallLines_, ChatRecallLine{anchor, at, text});
}

void ChatPageState::onRevoked(const QList<NimMessageRevokeNotification> &notifications)
{
    if (!mounted())
        return;
    ChatHistory list = messages_;
    bool listChanged = false;
    bool noticesChanged = false;
    for (const NimMessageRevokeNotification &notification : notifications) {
        const NimMessageRefer &refer = notification.messageRefer;
        // Client ids are the senders' choice and may repeat in other conversations: a
        // revoke elsewhere must not touch a message here.
        if (!referConversationMatches(refer.conversationId))
            continue;
        // Done before the lookup, so quotes of a message that is not in the list are recorded as
        // recalled as well.
        recalledQuotes_.unite(chatQuoteKeysOf(refer.messageClientId.value_or(QString()), refer.messageServerId));
        const qsizetype at = streamsIndexOfRefer(list, refer);
        // An unlisted message can still leave a notice, built from the refer alone.
        if (at < 0) {
            if (recallNoticeOn() && rememberRefer(refer, notification.revokeAccountId))
                noticesChanged = true;
            continue;
        }
        const SharedChatMessage listed = list.at(at);
        // The recalled copy serves only to choose the hint; the row itself is removed below.
        const ChatMessage copy = applyLocalRecall(*listed, streamsNonBlank(notification.revokeAccountId));
        if (recallNoticeOn()
            && rememberRecallNotice(recallLines_, ChatRecallLine{chatRowKey(*listed), listed->sentAt,
                                                                 recallHintFor(copy, params_.session.accid)}))
            noticesChanged = true;
        // Later notifications in the batch search the shortened list, so a repeat of this revoke
        // finds no row.
        list.removeAt(at);
        listChanged = true;
    }
    if (listChanged)
        showMessages(list, false);
    else if (noticesChanged)
        Q_EMIT changed();
}

void ChatPageState::onMessagesModified(const QList<NimMessage> &messages)
{
    if (!mounted() || messages.isEmpty())
        return;
    ChatHistory list = messages_;
    bool listChanged = false;
    for (const NimMessage &modified : messages) {
        // As with revokes, an edit elsewhere never lands on a message with a colliding id.
        if (!referConversationMatches(modified.conversationId))
            continue;
        // An edit with blank text is ignored, so it cannot empty a message.
        const QString text = modified.text.value_or(QString()).trimmed();
        if (text.isEmpty())
            continue;
        const qsizetype at
            = streamsIndexOfModified(list, modified.messageClientId.trimmed(), modified.messageServerId.trimmed());
        // An unchanged body is skipped, which spares the page a refresh when an edit is delivered
        // again.
        if (at < 0 || list.at(at)->body == text)
            continue;
        ChatMessage::Changes changes;
        changes.body = text;
        // The row gets a new message object, because the old one is still shared with messages_
        // until showMessages takes the list.
        list[at] = shareChatMessage(list.at(at)->copyWith(changes));
        listChanged = true;
    }
    if (listChanged)
        showMessages(list, false);
}

} // namespace orvane
