// The program's IM bridge (session, direct send, read model) against the development server,
// rather than the raw SDK: what the chat screens see of a message one account sends another.
#include "e2e_fixture.h"

#include "core/api/io_core_client.h"
#include "devserver/client/dev_im_client.h"
#include "im/read/read_sync.h"
#include "im/send/direct_send.h"
#include "im/session/nim_conversation_ids.h"
#include "imsdk/nim_message_service.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_messages.h"
#include "run_task.h"

#include <QStringList>
#include <memory>
#include <optional>

namespace orvane::test {
namespace {

// One account's copy of the program's IM side, with the messages its SDK received.
struct BridgeSide : DevImClient
{
    QList<NimMessage> received;
};

QStringList bridgeBodies(const MessagesPage &page)
{
    QStringList bodies;
    for (const ChatMessage &message : page.items)
        bodies.append(message.body);
    return bodies;
}

std::optional<ConversationSummary> bridgeRowWith(const QList<ConversationSummary> &rows, const QString &peer)
{
    for (const ConversationSummary &row : rows) {
        if (row.peer.accid == peer)
            return row;
    }
    return std::nullopt;
}

class BridgeEndToEndTest : public EndToEndTest
{
protected:
    // Signs the account's IM side in through the program's session with the IM token the
    // product API hands out, and waits for its first sync.
    std::unique_ptr<BridgeSide> signInBridge(const SessionInfo &account)
    {
        auto side = std::make_unique<BridgeSide>();
        BridgeSide *raw = side.get();
        const bool synced = signInDevImClient(*side, *server, account.accid, account.token, time, time, [raw] {
            QObject::connect(&raw->sdk->messageService(), &NimMessageService::messagesReceived,
                             &raw->sdk->messageService(),
                             [raw](const QList<NimMessage> &messages) { raw->received += messages; });
        });
        EXPECT_TRUE(synced) << "the first sync never finished";
        return side;
    }

    // Sends a text through the direct-send path of the chat screen; answers its receipt.
    NimDirectReceipt sendThroughBridge(BridgeSide &from, const QString &peerAccid, const QString &text)
    {
        const std::optional<QString> conversation =
            runTask(from.session->conversationIds().p2pConversationId(peerAccid));
        EXPECT_TRUE(conversation.has_value());
        NimDirectSender sender(from.session->sdk(), time);
        return runTask(sender.sendP2pText(conversation.value_or(QString()), text));
    }
};

TEST_F(BridgeEndToEndTest, TextSentThroughTheBridgeIsListedAndServedByThePeersReadModelAndReadBack)
{
    const SessionInfo alice = registerAccount(QStringLiteral("alice@example.test"));
    const SessionInfo bob = registerAccount(QStringLiteral("bob@example.test"));
    befriend(alice, bob);
    const auto alices = signInBridge(alice);
    const auto bobs = signInBridge(bob);
    ASSERT_EQ(bobs->session->signedInAccount(), bob.accid);

    const QString text = QStringLiteral("你好，鲍勃");
    const NimDirectReceipt receipt = sendThroughBridge(*alices, bob.accid, text);
    ASSERT_TRUE(receipt.serverMsgId.has_value());
    ASSERT_TRUE(spinUntil([&] { return !bobs->received.isEmpty(); }));

    const QList<ConversationSummary> rows = runTask(bobs->provider->listConversations(bob.token, bob.accid));
    const std::optional<ConversationSummary> row = bridgeRowWith(rows, alice.accid);
    ASSERT_TRUE(row.has_value()) << rows.size() << " rows, none with alice";
    EXPECT_EQ(rows.size(), 1);
    EXPECT_EQ(row->lastBody, text);
    EXPECT_EQ(row->lastServerMsgId, receipt.serverMsgId);
    EXPECT_EQ(row->unread, 1);

    const MessagesPage page = runTask(bobs->provider->listMessages(bob.token, *row));
    EXPECT_EQ(bridgeBodies(page), QStringList{text});
    EXPECT_FALSE(page.hasMore);
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items.front().serverMsgId, receipt.serverMsgId);
    EXPECT_EQ(page.items.front().senderAccid, alice.accid);

    const qint64 alicesConversation = runTask(alices->core->openConversation(alice.token, bob.accid)).id;
    EXPECT_FALSE(runTask(alices->core->getReadReceipt(alice.token, alicesConversation, *receipt.serverMsgId)).allRead);

    // Opening the chat marks it read on both sides of the bridge, as the chat screen does.
    const qint64 bobsConversation = runTask(bobs->core->openConversation(bob.token, alice.accid)).id;
    ASSERT_TRUE(row->nimConversationId.has_value());
    runTask(bobs->port->markConversationRead(*row->nimConversationId, false));
    runTask(markCoreReadFallingBack(bobs->core, bob.token, bobsConversation,
                                    readReportCandidates(shareChatMessages(page.items), row->lastServerMsgId)));

    EXPECT_TRUE(runTask(alices->core->getReadReceipt(alice.token, alicesConversation, *receipt.serverMsgId)).allRead);
    bobs->provider->noteSync();
    const auto reread = bridgeRowWith(runTask(bobs->provider->listConversations(bob.token, bob.accid)), alice.accid);
    ASSERT_TRUE(reread.has_value());
    EXPECT_EQ(reread->unread, 0);
}

// One history on the server: whichever source the read model is set to, it lists the same
// conversation with the same last message and serves the same history.
TEST_F(BridgeEndToEndTest, EveryDataSourceServesTheSameConversationAndHistory)
{
    const SessionInfo alice = registerAccount(QStringLiteral("alice@example.test"));
    const SessionInfo bob = registerAccount(QStringLiteral("bob@example.test"));
    befriend(alice, bob);
    const auto alices = signInBridge(alice);
    const auto bobs = signInBridge(bob);
    const NimDirectReceipt first = sendThroughBridge(*alices, bob.accid, QStringLiteral("第一条"));
    const NimDirectReceipt second = sendThroughBridge(*alices, bob.accid, QStringLiteral("第二条"));
    ASSERT_TRUE(spinUntil([&] { return bobs->received.size() >= 2; }));

    for (const OvixDataSource source : {OvixDataSource::Local, OvixDataSource::Nim, OvixDataSource::Core,
                                        OvixDataSource::Auto}) {
        SCOPED_TRACE(ovixDataSourceName(source).toStdString());
        runTask(bobs->sources.setRuntime(source));
        const QList<ConversationSummary> rows = runTask(bobs->provider->listConversations(bob.token, bob.accid));
        EXPECT_EQ(rows.size(), 1);
        const std::optional<ConversationSummary> row = bridgeRowWith(rows, alice.accid);
        if (!row) {
            ADD_FAILURE() << "no row with alice";
            continue;
        }
        if (source != OvixDataSource::Auto) {
            EXPECT_EQ(bobs->provider->cachedSource(), source);
        }
        EXPECT_EQ(row->lastBody, QStringLiteral("第二条"));
        EXPECT_EQ(row->lastServerMsgId, second.serverMsgId);
        const MessagesPage page = runTask(bobs->provider->listMessages(bob.token, *row));
        EXPECT_EQ(bridgeBodies(page), (QStringList{QStringLiteral("第一条"), QStringLiteral("第二条")}));
        if (page.items.size() == 2) {
            EXPECT_EQ(page.items[0].serverMsgId, first.serverMsgId);
            EXPECT_EQ(page.items[1].serverMsgId, second.serverMsgId);
        }
    }
}

// Bob's first sync brings only the newest 100 messages into his local database; paging back
// must still reach the older ones the IM service keeps.
TEST_F(BridgeEndToEndTest, PagingBackReachesMessagesOlderThanTheFirstSync)
{
    const SessionInfo alice = registerAccount(QStringLiteral("alice@example.test"));
    const SessionInfo bob = registerAccount(QStringLiteral("bob@example.test"));
    befriend(alice, bob);
    for (int i = 0; i < 120; ++i) {
        NimMessage message;
        message.text = QStringLiteral("m") + QString::number(i);
        const QString conversation = alice.accid + QStringLiteral("|1|") + bob.accid;
        ASSERT_TRUE(server->im().messages().send(alice.accid, {}, conversation, message).ok());
    }
    const auto bobs = signInBridge(bob);
    const auto row = bridgeRowWith(runTask(bobs->provider->listConversations(bob.token, bob.accid)), alice.accid);
    ASSERT_TRUE(row.has_value());

    MessagePageQuery query;
    ChatHistory held;
    for (int page = 0; page < 5; ++page) {
        const MessagesPage read = runTask(bobs->provider->listMessages(bob.token, *row, query));
        held = shareChatMessages(read.items) + held;
        if (read.items.isEmpty() || !read.hasMore)
            break;
        query.before = read.items.front().sentAt;
        query.beforeId = read.items.front().id;
        query.held = held;
    }
    ASSERT_EQ(held.size(), 120);
    EXPECT_EQ(held.front()->body, QStringLiteral("m0"));
}

} // namespace
} // namespace orvane::test
