// The program's IM bridge (session, direct send, read model) against the development server,
// rather than the raw SDK: what the chat screens see of a message one account sends another.
#include "e2e_fixture.h"

#include "core/io_core_client.h"
#include "im/housekeeping/stale_purge_schedule.h"
#include "im/read/chat_read_provider.h"
#include "im/read/data_source_controller.h"
#include "im/read/nim_read_port.h"
#include "im/read/read_sync.h"
#include "im/send/direct_send.h"
#include "im/session/nim_conversation_ids.h"
#include "im/session/nim_db_key.h"
#include "im/session/nim_session.h"
#include "im/session/nim_token_store.h"
#include "im/stores/data_source_store.h"
#include "im/stores/stale_purge_store.h"
#include "im/teams/team_exit_log.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_message_service.h"
#include "imsdk_client/nim_sdk_factory.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_messages.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace orvane::test {
namespace {

// One account's copy of the program's IM side, built as the program builds it: members are
// destroyed in reverse, so the readers go before the session and the SDK they read.
struct BridgeSide
{
    QTemporaryDir folder;
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    NimDatabaseKey databaseKey{storage};
    std::unique_ptr<NimSdk> sdk;
    std::shared_ptr<NimSession> session;
    std::shared_ptr<IoCoreClient> core;
    StaleTeamPurgeSchedule schedule{StaleTeamPurgeSettings{},
                                    [] { return std::make_shared<MemoryStaleTeamPurgeStore>(); }};
    TeamExitLog exitLog;
    std::shared_ptr<SdkNimReadPort> port;
    DataSourceController sources{false, createDataSourceStore(storage)};
    std::unique_ptr<ChatReadProvider> provider;
    QList<NimMessage> received;
    bool synced = false;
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
        side->sdk = createNimSdkFor(server->imLinkUrl(), {}, time, time);
        BridgeSide *raw = side.get();
        QObject::connect(&side->sdk->messageService(), &NimMessageService::messagesReceived,
                         &side->sdk->messageService(),
                         [raw](const QList<NimMessage> &messages) { raw->received += messages; });
        QObject::connect(&side->sdk->localConversationService(), &NimConversationService::syncFinished,
                         &side->sdk->localConversationService(), [raw] { raw->synced = true; });
        NimSessionDeps deps;
        deps.sdk = side->sdk.get();
        deps.tokens = createNimTokenCache(side->storage);
        deps.databaseKey = &side->databaseKey;
        deps.appKey = [] { return QString::fromLatin1(DevServer::kDevAppKey); };
        deps.dbRoot = [raw](bool encrypted) { return nimDbRootUnder(raw->folder.path(), encrypted); };
        deps.timers = &time;
        side->session = createNimSession(std::move(deps));
        side->core = std::make_shared<IoCoreClient>(server->apiBase(), time);
        runTask(side->session->ensureLoggedIn(account.accid, account.token, side->core));
        EXPECT_TRUE(spinUntil([raw] { return raw->synced; })) << "the first sync never finished";

        NimReadPortDeps port;
        port.sdk = side->sdk.get();
        port.clock = &time;
        port.timers = &time;
        port.purgeSchedule = &side->schedule;
        port.exitLog = &side->exitLog;
        side->port = createNimReadPort(port);
        ChatReadProviderOptions options;
        options.clock = &time;
        options.timers = &time;
        side->provider = std::make_unique<ChatReadProvider>(side->core, side->port, &side->sources, options);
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
