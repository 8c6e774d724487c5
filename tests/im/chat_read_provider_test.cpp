/*
 * Drives ChatReadProvider against a scripted IM SDK, a loopback product server and a clock moved
 * by hand. A list read goes through the sources in order, may fill peer names from the server, and
 * leaves its source and snapshot cached; a page read remembers its source per conversation so that
 * older pages stay on it. A sync notice or a new source choice drops that state and calls the
 * refresh listeners. The tests observe all this through call counts, diagnostic lines and the
 * cached values. Scripted SDK answers are used up by the next matching calls, so they are added
 * just before the read they are meant for.
 */
#include "im/read/chat_read_provider.h"

#include "core/transport/core_exception.h"
#include "core/api/io_core_client.h"
#include "im/read/data_source_controller.h"
#include "im/stores/data_source_store.h"
#include "im/session/nim_session_support.h"
#include "im/read/nim_startup_grace.h"
#include "im/read/roaming_sync.h"
#include "imsdk_service/im_service_side.h"
#include "fake_server.h"
#include "nim_read_port_fixture.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QSignalSpy>

namespace orvane::test {
namespace {

const QString kProviderToken = QStringLiteral("session-tok");
const QString kProviderListRoute = QStringLiteral("GET /api/v1/conversations");
// The 7 in this path is the id that ov2Row sets; the two have to change together.
const QString kProviderPageRoute = QStringLiteral("GET /api/v1/conversations/7/messages");

// The read port over one stand-in client of the IM service, the product server on loopback,
// and a provider that reads through both (auto unless a test sets a choice).
class ChatReadProviderTest : public ReadPortTest
{
protected:
    // One manual clock serves as both time source and timer, so read limits and the startup grace
    // pass only when a test advances it. The diagnose callback writes into a member of this
    // fixture.
    ChatReadProviderTest()
    {
        ChatReadProviderOptions options;
        options.clock = &time;
        options.timers = &time;
        options.diagnose = [this](const QString &line) { lines.append(line); };
        provider = std::make_unique<ChatReadProvider>(core, port, &sources, options);
    }

    // ov1's conversation with ov2, which the product server knows as conversation 7.
    static ConversationSummary ov2Row()
    {
        ConversationSummary row = personRow(QStringLiteral("ov2"));
        // The server id makes the row readable from the product server, while its IM id ov1|1|ov2
        // serves the SDK reads and is the key under which the page source is remembered.
        row.id = 7;
        return row;
    }

    // ov2 has a real name here, whereas ov3's nickname just repeats its accid and so counts as no
    // name. The second row shows whether server rows are passed through as they came.
    static FakeReply serverRows()
    {
        return FakeReply::ok(
            R"({"items":[{"id":7,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"小二"}},)"
            R"({"id":8,"conv_type":"p2p","peer":{"accid":"ov3","nickname":"ov3"}}]})");
    }

    // Local and cloud page reads both go through GetMessageList, so this one counter covers the
    // two.
    int sdkPageCalls() { return sdk.script().calls(NimOp::GetMessageList); }

    FakeServer server;
    std::shared_ptr<CoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl());
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    DataSourceController sources{false, createDataSourceStore(storage)};
    QStringList lines;
    // Declared last so that it is destroyed first: the provider was given a pointer to sources and
    // a callback that writes to lines, and both are still alive at that point.
    std::unique_ptr<ChatReadProvider> provider;
};

TEST_F(ChatReadProviderTest, AutoAnswersFromTheServerWhenLocalAndCloudAreEmpty)
{
    signIn("ov1");
    // The replies are served in order: the first read gets an empty list and the second gets two
    // rows.
    server.on(kProviderListRoute, QList<FakeReply>{FakeReply::ok(R"({"items":[]})"), serverRows()});

    EXPECT_TRUE(runTask(provider->listConversations(kProviderToken, "ov1")).isEmpty());
    EXPECT_EQ(provider->cachedSource(), OvixDataSource::Core);
    // The snapshot holds false when the server answered; the test below expects true when the IM
    // cloud did.
    EXPECT_EQ(provider->cachedSnapshot(), ConversationListSnapshot{false});
    // One request means the server's empty list was taken as final, with no second request to look
    // up names.
    EXPECT_EQ(server.count(kProviderListRoute), 1);
    EXPECT_EQ(server.last().header("Authorization"), QByteArray("Bearer session-tok"));
    EXPECT_EQ(lines, (QStringList{"data-source skip local: empty", "data-source skip nim: empty",
                                  "data-source hit core"}));

    // The server's own rows are never "repaired" from the server again.
    const QList<ConversationSummary> rows = runTask(provider->listConversations(kProviderToken, "ov1"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].peer.nickname, QStringLiteral("ov3"));
    EXPECT_EQ(server.count(kProviderListRoute), 2);
}

TEST_F(ChatReadProviderTest, LocalTimeoutThenCloudRowsAnswerFromTheCloud)
{
    signIn("ov1");
    sendToOv1("ov2", 1);
    server.on(kProviderListRoute, serverRows());
    // The local list call gets no reply at all, so only the read limit can end it.
    sdk.script().add(NimOp::LocalGetConversationList, NimScriptedAnswer::noAnswer());

    // The read is started without being waited for, because the clock has to move while it is
    // still pending.
    Started<QList<ConversationSummary>> read(provider->listConversations(kProviderToken, "ov1"));
    ASSERT_FALSE(read.done());
    time.advance(ChatReadProvider::kSdkReadLimit);
    // After the timeout the read still has to reach the cloud and fetch names over loopback, so it
    // is waited for instead of being expected to finish at once.
    ASSERT_TRUE(read.waitDone());
    ASSERT_FALSE(read.error()) << failureText(read.error()).toStdString();

    const QList<ConversationSummary> &rows = *read.value();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].nimConversationId, QStringLiteral("ov1|1|ov2"));
    // The cloud row had no name for ov2; the product server's list filled it in.
    EXPECT_EQ(rows[0].peer.nickname, QStringLiteral("小二"));
    EXPECT_EQ(provider->cachedSource(), OvixDataSource::Nim);
    EXPECT_EQ(provider->cachedSnapshot(), ConversationListSnapshot{true});
    EXPECT_EQ(lines, (QStringList{"data-source skip local: NIM 本地超时 code=0 超过3s", "data-source hit nim"}));
}

TEST_F(ChatReadProviderTest, AFailedNameRepairLeavesTheRows)
{
    signIn("ov1");
    sendToOv1("ov2", 1);
    // The list itself comes from the local store; the server is needed only for ov2's name, and
    // this makes that request fail.
    server.on(kProviderListRoute, FakeReply::json(500, R"({"code":500,"message":"boom"})"));

    const QList<ConversationSummary> rows = runTask(provider->listConversations(kProviderToken, "ov1"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(provider->cachedSource(), OvixDataSource::Local);
    EXPECT_FALSE(rows[0].peer.nickname.has_value());
    // A hit on the first source logs nothing, so the failed name lookup is the single line
    // expected.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("name chain skip: "))) << lines[0].toStdString();
}

TEST_F(ChatReadProviderTest, AnExplicitSourceNeverFallsBack)
{
    signIn("ov1");
    server.on(kProviderListRoute, FakeReply::json(500, R"({"code":500,"message":"boom"})"));

    runTask(sources.setRuntime(OvixDataSource::Nim));
    // The empty answer is accepted as it is. In Auto the same answer would have sent the read on
    // to the server.
    EXPECT_TRUE(runTask(provider->listConversations(kProviderToken, "ov1")).isEmpty());
    EXPECT_EQ(provider->cachedSource(), OvixDataSource::Nim);

    runTask(sources.setRuntime(OvixDataSource::Local));
    sdk.script().add(NimOp::LocalGetConversationList, NimScriptedAnswer::failure(500, "db busy"));
    // The earlier read already used the cloud, so the count is compared with this value and not
    // with zero.
    const int cloudCalls = sdk.script().calls(NimOp::CloudGetConversationList);
    EXPECT_THROW(runTask(provider->listConversations(kProviderToken, "ov1")), StateError);
    EXPECT_EQ(sdk.script().calls(NimOp::CloudGetConversationList), cloudCalls);
    EXPECT_EQ(server.count(kProviderListRoute), 0);

    runTask(sources.setRuntime(OvixDataSource::Core));
    const int localCalls = sdk.script().calls(NimOp::LocalGetConversationList);
    // The exception type shows where the failure came from: the server's 500 arrives as
    // CoreException, while the SDK failure above was a StateError.
    EXPECT_THROW(runTask(provider->listConversations(kProviderToken, "ov1")), CoreException);
    EXPECT_EQ(sdk.script().calls(NimOp::LocalGetConversationList), localCalls);
    EXPECT_EQ(sdk.script().calls(NimOp::CloudGetConversationList), cloudCalls);
}

TEST_F(ChatReadProviderTest, ANotReadySdkIsWaitedForWithinTheStartupGrace)
{
    // There is no signIn in this test, which leaves the SDK uninitialised. The server has rows
    // ready, so a pending result means it was deliberately not asked.
    server.on(kProviderListRoute, serverRows());
    // The SDK is not initialised yet: both IM reads fail as not ready.
    EXPECT_THROW(runTask(provider->listConversations(kProviderToken, "ov1")), NimStartupPending);
    // Exactly ten seconds is still inside the grace. The single microsecond added further down
    // ends it, and the same read then gets the server's two rows.
    time.advance(std::chrono::seconds(10));
    EXPECT_THROW(runTask(provider->listConversations(kProviderToken, "ov1")), NimStartupPending);
    EXPECT_EQ(server.count(kProviderListRoute), 0);
    EXPECT_EQ(provider->lastDiagnosticLine(), QStringLiteral("data-source pending: startup grace"));

    time.advanceMicros(1);
    const QList<ConversationSummary> rows = runTask(provider->listConversations(kProviderToken, "ov1"));
    EXPECT_EQ(rows.size(), 2);
    EXPECT_EQ(provider->cachedSource(), OvixDataSource::Core);
    EXPECT_EQ(provider->lastDiagnosticLine(), QStringLiteral("data-source hit core"));
}

TEST_F(ChatReadProviderTest, OlderPagesStayOnTheSourceThatAnsweredFirst)
{
    signIn("ov1");
    sendToOv1("ov2", 3);
    server.on(kProviderPageRoute, FakeReply::ok(R"({"items":[],"has_more":false})"));

    // One failure is scripted and the local read uses it up, so the next call, to the cloud,
    // succeeds and the cloud becomes the remembered source.
    sdk.script().add(NimOp::GetMessageList, NimScriptedAnswer::failure(500, "local db busy"));
    const MessagesPage first = runTask(provider->listMessages(kProviderToken, ov2Row()));
    ASSERT_EQ(first.items.size(), 3);
    EXPECT_EQ(provider->stickySourceOf("ov1|1|ov2"), OvixDataSource::Nim);
    EXPECT_EQ(lines.last(), QStringLiteral("data-source hit nim"));

    // An older page asks the cloud alone: its failure is the caller's, nothing else is tried.
    MessagePageQuery older;
    // The first item's time bounds the older page, and the messages already held are passed along
    // with it.
    older.before = first.items.first().sentAt;
    older.held = shareChatMessages(first.items);
    const int calls = sdkPageCalls();
    sdk.script().add(NimOp::GetMessageList, NimScriptedAnswer::failure(500, "cloud busy"));
    EXPECT_THROW(runTask(provider->listMessages(kProviderToken, ov2Row(), older)), StateError);
    // A single SDK call shows that neither the local store was tried nor the cloud asked again.
    // The retry tested below applies to first pages.
    EXPECT_EQ(sdkPageCalls() - calls, 1);
    EXPECT_EQ(server.count(kProviderPageRoute), 0);

    // An empty older page is an answer too.
    EXPECT_TRUE(runTask(provider->listMessages(kProviderToken, ov2Row(), older)).items.isEmpty());
    EXPECT_EQ(server.count(kProviderPageRoute), 0);
    // Neither the failed nor the empty older page made the provider forget its source.
    EXPECT_EQ(provider->stickySourceOf("ov1|1|ov2"), OvixDataSource::Nim);
}

TEST_F(ChatReadProviderTest, AFirstPageThatFailsEverywhereIsRetriedOnceFromTheRememberedSource)
{
    signIn("ov1");
    sendToOv1("ov2", 2);
    server.on(kProviderPageRoute, FakeReply::json(500, R"({"code":500,"message":"boom"})"));
    // This failure makes the cloud answer the first page, which sets up the remembered source that
    // the retry needs.
    sdk.script().add(NimOp::GetMessageList, NimScriptedAnswer::failure(500, "local db busy"));
    ASSERT_EQ(runTask(provider->listMessages(kProviderToken, ov2Row())).items.size(), 2);
    ASSERT_EQ(provider->stickySourceOf("ov1|1|ov2"), OvixDataSource::Nim);

    const int calls = sdkPageCalls();
    // Two failures cover the local and the cloud attempt, and the server answers 500. The third
    // SDK call has no scripted answer left, so it returns the two real messages.
    sdk.script().add(NimOp::GetMessageList, NimScriptedAnswer::failure(500, "busy"), 2);
    const MessagesPage retried = runTask(provider->listMessages(kProviderToken, ov2Row()));
    EXPECT_EQ(retried.items.size(), 2);
    EXPECT_EQ(sdkPageCalls() - calls, 3); // local, cloud, then the one retry from the cloud
    EXPECT_EQ(server.count(kProviderPageRoute), 1);

    // A retry that fails as well is the caller's; there is no second one.
    sdk.script().add(NimOp::GetMessageList, NimScriptedAnswer::failure(500, "busy"), 3);
    EXPECT_THROW(runTask(provider->listMessages(kProviderToken, ov2Row())), StateError);
    // Three calls from the successful round and three from this one make six. The StateError, not
    // the server's CoreException, shows that the caller receives the failure of the retry.
    EXPECT_EQ(sdkPageCalls() - calls, 6);
    EXPECT_EQ(server.count(kProviderPageRoute), 2);
}

TEST_F(ChatReadProviderTest, AConversationOnlyTheServerKnowsIsReadFromTheServer)
{
    signIn("ov1");
    server.on(kProviderPageRoute, FakeReply::ok(R"({"items":[{"id":70,"body":"hi","sender_accid":"ov2"}],"has_more":true})"));
    // The row has no IM conversation id, so the SDK has nothing to look up and is not called. Its
    // remembered source is stored under core:7, the key built from the server id.
    ConversationSummary row;
    row.id = 7;
    row.peer.accid = QStringLiteral("ov2");

    MessagePageQuery query;
    query.beforeId = 90;
    query.limit = 20;
    const MessagesPage page = runTask(provider->listMessages(kProviderToken, row, query));
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_TRUE(page.hasMore);
    EXPECT_EQ(server.last().rawQuery, QStringLiteral("before_id=90&limit=20"));
    EXPECT_EQ(sdkPageCalls(), 0);
    EXPECT_EQ(provider->stickySourceOf("core:7"), OvixDataSource::Core);
}

TEST_F(ChatReadProviderTest, UnreadTotalTakesZeroAsAnAnswer)
{
    signIn("ov1");
    // The server's 4 differs from the SDK's answers, so the totals 0 and 2 can only have come from
    // the IM side. Unlike an empty list, a zero total does not send the read on.
    server.on(QStringLiteral("GET /api/v1/unread"), FakeReply::ok(R"({"total":4})"));
    EXPECT_EQ(runTask(provider->unreadTotal(kProviderToken)), 0);
    EXPECT_EQ(server.count(QStringLiteral("GET /api/v1/unread")), 0);

    sendToOv1("ov2", 2);
    EXPECT_EQ(runTask(provider->unreadTotal(kProviderToken)), 2);
    runTask(sources.setRuntime(OvixDataSource::Core));
    EXPECT_EQ(runTask(provider->unreadTotal(kProviderToken)), 4);
}

TEST_F(ChatReadProviderTest, EveryImChangeInvalidatesTheOpenReadersOnce)
{
    signIn("ov1");
    sendToOv1("ov2", 1);
    SdkRoamSync roam(sdk);
    QObject::connect(&roam, &RoamSyncSignals::onRefresh, provider.get(), &ChatReadProvider::noteSync);
    // How many refreshes one message causes is not fixed here, so the listener counts are compared
    // with this spy and not with a number.
    QSignalSpy refreshes(&roam, &RoamSyncSignals::onRefresh);
    int historyReloads = 0;
    int listReloads = 0;
    provider->addRefreshListener([&] { ++historyReloads; });
    provider->addRefreshListener([&] { ++listReloads; });

    runTask(provider->listConversations(kProviderToken, "ov1"));
    runTask(provider->listMessages(kProviderToken, ov2Row()));
    // Both values must be set beforehand, otherwise the later checks that they were cleared would
    // prove nothing.
    ASSERT_TRUE(provider->cachedSource().has_value());
    ASSERT_TRUE(provider->stickySourceOf("ov1|1|ov2").has_value());

    sendToOv1("ov2", 1);
    // Lets notifications waiting in the event loop arrive before anything is counted.
    QCoreApplication::processEvents();
    ASSERT_GT(refreshes.count(), 0);
    EXPECT_EQ(historyReloads, refreshes.count());
    EXPECT_EQ(listReloads, refreshes.count());
    EXPECT_FALSE(provider->cachedSource().has_value());
    EXPECT_FALSE(provider->cachedSnapshot().has_value());
    EXPECT_FALSE(provider->stickySourceOf("ov1|1|ov2").has_value());

    // A change of the data-source choice is one more refresh.
    const int before = historyReloads;
    runTask(sources.setRuntime(OvixDataSource::Nim));
    EXPECT_EQ(historyReloads, before + 1);
    EXPECT_EQ(listReloads, before + 1);

    // Disposed, the provider follows neither the choice nor anyone's listeners.
    provider->dispose();
    runTask(sources.setRuntime(OvixDataSource::Local));
    provider->noteSync();
    EXPECT_EQ(historyReloads, before + 1);
}

TEST_F(ChatReadProviderTest, NoteSyncCallsTheListenersItStartedWithOnce)
{
    QStringList calls;
    // The listener removes itself by this id, so the variable is captured by reference and gets
    // its value before any notice is sent.
    ChatReadProvider::ListenerId first = 0;
    first = provider->addRefreshListener([&] {
        calls.append("first");
        provider->removeRefreshListener(first);
        provider->addRefreshListener([&] { calls.append("late"); });
    });
    provider->addRefreshListener([&] { calls.append("second"); });

    provider->noteSync();
    // Removing and adding during a round must not disturb it: second is still called although
    // first has just left, and late has to wait for the next round.
    EXPECT_EQ(calls, (QStringList{"first", "second"}));
    calls.clear();
    provider->noteSync();
    EXPECT_EQ(calls, (QStringList{"second", "late"}));
}

TEST_F(ChatReadProviderTest, OnlyTheImServices403DegradesSync)
{
    signIn("ov1");
    server.on(kProviderListRoute, serverRows());
    // A failure whose text merely holds "403" somewhere.
    sdk.script().add(NimOp::LocalGetConversationList, NimScriptedAnswer::failure(500, "conv ov1|1|ov403 at 14:03"));
    runTask(provider->listConversations(kProviderToken, "ov1"));
    EXPECT_FALSE(provider->nimSyncDegraded());
    ASSERT_FALSE(lines.isEmpty());
    // The local skip line keeps the failure text, including ov403, so the degraded check really
    // did have that text before it.
    EXPECT_TRUE(lines.first().contains(QStringLiteral("ov403"))) << lines.first().toStdString();

    // From here the cloud list is refused. The read still ends with the server's two rows, and the
    // degraded flag is set on the way there.
    service->setCloudConversationsEnabled(false);
    const QList<ConversationSummary> rows = runTask(provider->listConversations(kProviderToken, "ov1"));
    EXPECT_EQ(rows.size(), 2);
    EXPECT_TRUE(provider->nimSyncDegraded());
    EXPECT_TRUE(NimSyncStatus::instance().conversationSync403());
}

} // namespace
} // namespace orvane::test
