/*
 * Builds the messages that the message operation tests act on, in one of two ways: stored by the
 * service as another account's and awaited in ov1's local database, or sent through ov1's own
 * client. Setup failures are reported by EXPECT and an empty NimMessage comes back, so the calling
 * test runs on after them.
 */
#include "message_ops_fixture.h"

#include "imsdk_service/im_service_side.h"
#include "imsdk/nim_conversation.h"
#include "imsdk/nim_message_service.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_client/client_local_db.h"
#include "run_task.h"

namespace orvane::test {

MessageOpsTest::MessageOpsTest() { signIn(QStringLiteral("ov1")); }

QString MessageOpsTest::p2p(const QString &peer)
{
    return joinNimConversationId(QStringLiteral("ov1"), NimConversationType::P2p, peer);
}

QString MessageOpsTest::team(const QString &teamId)
{
    return joinNimConversationId(QStringLiteral("ov1"), NimConversationType::Team, teamId);
}

NimMessage MessageOpsTest::receive(const QString &from, const QString &conversationId, const QString &clientId,
                                   const QString &text)
{
    NimMessage message;
    message.messageType = NimMessageType::Text;
    message.messageClientId = clientId;
    message.text = text;
    const auto sent = service->messages().send(from, {}, conversationId, message);
    EXPECT_TRUE(sent.ok()) << sent.code;
    NimMessageRefer refer = sent.data.value_or(NimMessage()).refer();
    const auto parts = splitNimConversationId(conversationId);
    EXPECT_TRUE(parts.has_value());
    // The sender's id names the peer from the sender's side, while this client files the chat
    // under its own: ov2|1|ov1 is looked up as ov1|1|ov2, and ov3|2|t1 as ov1|2|t1.
    if (parts && parts->type == NimConversationType::P2p)
        refer.conversationId = p2p(from);
    else if (parts)
        refer.conversationId = joinNimConversationId(QStringLiteral("ov1"), parts->type, parts->targetId);
    std::optional<NimMessage> copy;
    // The condition stores its result in copy, so the value that ended the wait is the one
    // returned.
    EXPECT_TRUE(spinUntil([&] { return (copy = sdk.localDatabase(QStringLiteral("ov1")).find(refer)).has_value(); }));
    return copy.value_or(NimMessage());
}

NimMessage MessageOpsTest::sendOwn(const QString &conversationId, const QString &clientId, const QString &text)
{
    NimMessage message;
    message.messageType = NimMessageType::Text;
    message.messageClientId = clientId;
    message.text = text;
    const auto sent = runTask(sdk.messageService().sendMessage(message, conversationId));
    EXPECT_TRUE(sent.ok()) << sent.code;
    return sent.data ? sent.data->message : NimMessage();
}

std::optional<NimMessage> MessageOpsTest::localCopy(const NimMessage &message)
{
    return sdk.localDatabase(QStringLiteral("ov1")).find(message.refer());
}

ChatMessage MessageOpsTest::chatOf(const NimMessage &message)
{
    ChatMessage chat;
    chat.id = 1;
    chat.senderAccid = message.senderId;
    chat.receiverAccid = message.receiverId;
    chat.clientMsgId = message.messageClientId;
    // An empty server id stays unset, so a message that was never stored does not carry a blank
    // id.
    if (!message.messageServerId.isEmpty())
        chat.serverMsgId = message.messageServerId;
    chat.body = message.text.value_or(QString());
    // Milliseconds become microseconds: 1'700'000'000'123 turns into 1'700'000'000'123'000.
    chat.sentAt = message.createTime * 1000;
    return chat;
}

} // namespace orvane::test
