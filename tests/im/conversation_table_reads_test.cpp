#include "im/read/chat_read_provider.h"

#include "core/api/io_core_client.h"
#include "core/transport/errors.h"
#include "im/read/data_source_controller.h"
#include "im/read/nim_startup_grace.h"
#include "im/stores/data_source_store.h"
#include "imsdk/nim_team_service.h"
#include "fake_server.h"
#include "nim_read_port_fixture.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

namespace orvane::test {
namespace {

const QString kTableToken = QStringLiteral("session-tok");
const QString kTableListRoute = QStringLiteral("GET /api/v1/conversations");

// The read port over one stand-in client of the IM service, the product server on loopback,
// and a provider over both (auto unless a test sets a choice).
class ConversationTableReadTest : public ReadPortTest
{
protected:
    ConversationTableReadTest()
    {
        ChatReadProviderOptions options;
        options.clock = &time;
        options.timers = &time;
        options.diagnose = [this](const QString &line) { lines.append(line); };
        provider = std::make_unique<ChatReadProvider>(core, port, &sources, options);
        server.on(kTableListRoute,
                  FakeReply::ok(R"({"items":[{"id":7,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"小二"}},)"
                                R"({"id":8,"conv_type":"p2p","peer":{"accid":"ov3","nickname":"ov3"}}]})"));
    }

    LocalConversationRows local() { return runTask(provider->fetchLocalConversationRows("ov1")); }
    std::optional<ConversationTableShot> remote(bool hasLocalRows, bool localBlocked = false)
    {
        return runTask(provider->fetchRemoteConversationShot(kTableToken, hasLocalRows, localBlocked, "ov1"));
    }
    int sdkCalls(NimOp op) { return sdk.script().calls(op); }

    FakeServer server;
    std::shared_ptr<CoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl());
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    DataSourceController sources{false, createDataSourceStore(storage)};
    QStringList lines;
    std::unique_ptr<ChatReadProvider> provider;
};

TEST_F(ConversationTableReadTest, CoreModeReadsNoImRowsAndNumbersEveryRead)
{
    signIn("ov1");
    sendToOv1("ov2", 1);
    runTask(sources.setRuntime(OvixDataSource::Core));
    const int localCalls = sdkCalls(NimOp::LocalGetConversationList);
    const int cloudCalls = sdkCalls(NimOp::CloudGetConversationList);

    const LocalConversationRows rows = local();
    EXPECT_FALSE(rows.blocked);
    EXPECT_FALSE(rows.rows.has_value());
    EXPECT_EQ(rows.seq, 1);

    const std::optional<ConversationTableShot> shot = remote(false);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->seq, 2);
    EXPECT_EQ(shot->role, ConversationTableRole::Sync);
    EXPECT_EQ(shot->rows.size(), 2);
    EXPECT_EQ(provider->cachedSource(), OvixDataSource::Core);
    // Local rows already shown stand: no server read, but the read is numbered.
    EXPECT_FALSE(remote(true));
    EXPECT_EQ(provider->tableSeq(), 3);
    EXPECT_EQ(server.count(kTableListRoute), 1);
    EXPECT_EQ(sdkCalls(NimOp::LocalGetConversationList), localCalls);
    EXPECT_EQ(sdkCalls(NimOp::CloudGetConversationList), cloudCalls);
}

TEST_F(ConversationTableReadTest, AutoShowsTheLocalRowsThenTheCloudsWithNamesRepaired)
{
    signIn("ov1");
    sendToOv1("ov2", 1);

    const LocalConversationRows rows = local();
    ASSERT_TRUE(rows.rows);
    ASSERT_EQ(rows.rows->size(), 1);
    EXPECT_EQ(rows.seq, 1);
    EXPECT_EQ(provider->cachedSource(), OvixDataSource::Local);

    std::optional<ConversationTableShot> shot = remote(true);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->seq, 2);
    ASSERT_EQ(shot->rows.size(), 1);
    EXPECT_EQ(shot->rows[0].peer.nickname, QStringLiteral("小二"));
    EXPECT_EQ(provider->cachedSource(), OvixDataSource::Nim);
    EXPECT_EQ(provider->cachedSnapshot(), ConversationListSnapshot{true});

    // A later local read does not take the source back from the cloud.
    EXPECT_EQ(local().seq, 3);
    EXPECT_EQ(provider->cachedSource(), OvixDataSource::Nim);

    // A failed cloud read without local rows ends at the server; the next cloud rows are still
    // named from the server although the server answered the read before them.
    sdk.script().add(NimOp::CloudGetConversationList, NimScriptedAnswer::failure(500, "busy"));
    shot = remote(false);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->rows.size(), 2);
    EXPECT_EQ(provider->cachedSource(), OvixDataSource::Core);
    shot = remote(true);
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->rows.size(), 1);
    EXPECT_EQ(shot->rows[0].peer.nickname, QStringLiteral("小二"));
    EXPECT_EQ(provider->tableSeq(), 5);
}

// Reading the IM service's local database only (a fresh device's choice): once the session's
// team sync has landed, the local listing has checked its team rows against the joined teams,
// so the phone list may show them at once instead of after its fallback wait.
TEST_F(ConversationTableReadTest, ALocalReadAfterTheSessionsTeamSyncIsATeamBasis)
{
    createTeam("t9", {"ov1"}, QStringLiteral("演示群"));
    runTask(sources.setRuntime(OvixDataSource::Local));
    sdk.script().add(NimOp::DataSync, NimScriptedAnswer::delayed(std::chrono::seconds(5)));
    signIn("ov1", false);

    local();
    const std::optional<ConversationListSnapshot> before = provider->cachedSnapshot();
    EXPECT_FALSE(before && before->teamReconcileBasis) << "the team table is not this session's yet";

    time.advance(std::chrono::seconds(5));
    ASSERT_TRUE(spinUntil([&] { return sdk.teamService().teamSyncFinished(); }));
    const LocalConversationRows rows = local();
    ASSERT_TRUE(rows.rows);
    ASSERT_EQ(rows.rows->size(), 1);
    EXPECT_TRUE(rows.rows->first().peer.isTeam());
    EXPECT_EQ(provider->cachedSource(), OvixDataSource::Local);
    EXPECT_EQ(provider->cachedSnapshot(), ConversationListSnapshot{true});
    EXPECT_FALSE(remote(true)) << "the local source reads nothing remote";
    EXPECT_EQ(provider->cachedSnapshot(), ConversationListSnapshot{true});
}

TEST_F(ConversationTableReadTest, ANotReadyCloudWithinTheGraceIsWaitedForOnlyWithoutLocalRows)
{
    // The SDK is not initialised yet: both IM reads fail as not ready.
    const LocalConversationRows rows = local();
    EXPECT_FALSE(rows.blocked);
    EXPECT_FALSE(rows.rows);
    EXPECT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("data-source skip local: ")) << lines[0].toStdString();

    EXPECT_THROW(remote(false, rows.blocked), NimStartupPending);
    EXPECT_EQ(provider->lastDiagnosticLine(), QStringLiteral("data-source pending: startup grace"));
    EXPECT_EQ(server.count(kTableListRoute), 0);
    // Local rows already shown stand; a local read that failed otherwise sends to the server.
    EXPECT_FALSE(remote(true));
    EXPECT_EQ(remote(false, true).value().rows.size(), 2);

    time.advance(std::chrono::seconds(10));
    EXPECT_THROW(remote(false), NimStartupPending);
    time.advanceMicros(1);
    const std::optional<ConversationTableShot> shot = remote(false);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->rows.size(), 2);
    EXPECT_EQ(shot->seq, 6);
    EXPECT_EQ(provider->cachedSource(), OvixDataSource::Core);
}

// A user whose only source is the IM database (the phone layout's default) signs in: the
// first list read runs before the IM sign-in and waits for it within the grace, as the other
// modes do, instead of failing with the SDK's "not initialised" code.
TEST_F(ConversationTableReadTest, ALocalOnlyReadBeforeTheImSignInWaitsWithinTheGrace)
{
    runTask(sources.setRuntime(OvixDataSource::Local));
    EXPECT_THROW(local(), NimStartupPending);
    EXPECT_EQ(provider->lastDiagnosticLine(), QStringLiteral("data-source pending: startup grace"));
    time.advance(std::chrono::seconds(10));
    time.advanceMicros(1);
    EXPECT_THROW(local(), NimSdkException) << "past the grace the failure is the caller's";
    signIn("ov1");
    const LocalConversationRows rows = local();
    ASSERT_TRUE(rows.rows);
    EXPECT_EQ(server.count(kTableListRoute), 0);
}

TEST_F(ConversationTableReadTest, FailuresReachTheCallerOnlyInTheirOwnSourcesMode)
{
    signIn("ov1");
    sdk.script().add(NimOp::LocalGetConversationList, NimScriptedAnswer::failure(500, "db busy"));
    LocalConversationRows rows = local();
    EXPECT_TRUE(rows.blocked);
    EXPECT_FALSE(rows.rows);

    // An empty cloud leaves the local rows shown; without them the server answers.
    EXPECT_FALSE(remote(true));
    EXPECT_EQ(lines.last(), QStringLiteral("data-source skip nim: empty"));
    EXPECT_EQ(remote(false).value().rows.size(), 2);

    runTask(sources.setRuntime(OvixDataSource::Local));
    sdk.script().add(NimOp::LocalGetConversationList, NimScriptedAnswer::failure(500, "db busy"));
    EXPECT_THROW(local(), StateError);
    const qint64 seq = provider->tableSeq();
    EXPECT_FALSE(remote(false));
    EXPECT_EQ(provider->tableSeq(), seq);
    rows = local();
    ASSERT_TRUE(rows.rows);
    EXPECT_TRUE(rows.rows->isEmpty());
    EXPECT_EQ(rows.seq, seq + 1);

    runTask(sources.setRuntime(OvixDataSource::Nim));
    const std::optional<ConversationTableShot> empty = remote(false);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->rows.isEmpty());
    EXPECT_EQ(provider->cachedSource(), OvixDataSource::Nim);
    sdk.script().add(NimOp::CloudGetConversationList, NimScriptedAnswer::failure(500, "busy"));
    EXPECT_THROW(remote(false), StateError);
    EXPECT_EQ(server.count(kTableListRoute), 1);
}

} // namespace
} // namespace orvane::test
