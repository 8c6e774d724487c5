// The first list load after sign-in runs while the IM SDK is still signing in; the list must
// wait for it instead of calling the load failed.
#include "core/api/io_core_client.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/live/dsk_live_home.h"
#include "fake_server.h"
#include "im/hidden/hidden_controller.h"
#include "im/hidden/hidden_records.h"
#include "im/hidden/hidden_store.h"
#include "im/housekeeping/stale_purge_schedule.h"
#include "im/read/chat_read_provider.h"
#include "im/read/data_source_controller.h"
#include "im/read/nim_read_port.h"
#include "im/session/nim_session.h"
#include "im/session/nim_token_store.h"
#include "im/stores/data_source_store.h"
#include "im/stores/stale_purge_store.h"
#include "im/teams/team_exit_log.h"
#include "imsdk/nim_conversation.h"
#include "imsdk/nim_login_service.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_service/service_settings.h"
#include "imsdk_standin/standin_nim_sdk.h"
#include "manual_time.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// ov1's live home as the program builds it: the read model on its default choice (the IM
// SDK's local database) over a stand-in client of an in-process IM service that is not
// signed in yet, where ov2 has written to ov1; the product server on loopback; manual time.
class LiveHomeImReadyTest : public ::testing::Test
{
protected:
    // Fills the in-process service first, then wires the session, the read port and the provider
    // to it. The wiring holds plain pointers to the fixture's members, and tests can still change
    // args and deps until startHome.
    LiveHomeImReadyTest()
    {
        service->accounts().add(QStringLiteral("ov1"), QStringLiteral("tok-1"));
        service->accounts().add(QStringLiteral("ov2"), QStringLiteral("tok-2"));
        NimMessage hello;
        hello.text = QStringLiteral("在吗");
        // The conversation is named from the sender's side, ov2 towards ov1. The check is an
        // EXPECT because a fatal assertion cannot be used in a constructor.
        EXPECT_TRUE(service->messages()
                        .send(QStringLiteral("ov2"), QString(),
                              joinNimConversationId(QStringLiteral("ov2"), NimConversationType::P2p, QStringLiteral("ov1")),
                              hello)
                        .ok());
        // Without friends, a row for ov2 cannot come from a friend placeholder and has to come
        // from a conversation.
        server.on(QStringLiteral("GET /api/v1/friends"), FakeReply::ok(R"({"items":[],"has_more":false})"));
        // The server knows this conversation from the start, yet the list is expected to stay
        // loading until the SDK has signed in.
        server.on(QStringLiteral("GET /api/v1/conversations"),
                  FakeReply::ok(R"({"items":[{"id":7,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"小二"}}]})"));

        NimSessionDeps nimDeps;
        nimDeps.sdk = &sdk;
        nimDeps.tokens = createNimTokenCache(std::make_shared<MemorySecureStorage>());
        nimDeps.appKey = [] { return kAppKey; };
        nimDeps.timers = &time;
        args.nim = createNimSession(std::move(nimDeps));
        NimReadPortDeps portDeps;
        portDeps.sdk = &sdk;
        portDeps.clock = &time;
        portDeps.timers = &time;
        portDeps.purgeSchedule = &schedule;
        portDeps.exitLog = &exitLog;
        ChatReadProviderOptions readOptions;
        readOptions.clock = &time;
        readOptions.timers = &time;
        readOptions.diagnose = [](const QString &) {};
        reads = std::make_unique<ChatReadProvider>(core, createNimReadPort(portDeps), &sources, readOptions);
        args.reads = reads.get();
        args.core = core;
        args.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        deps.timers = &time;
        deps.clock = &time;
        deps.trace = &trace;
        deps.closeChatWindows = []() -> QCoro::Task<void> { co_return; };
    }

    // The home goes first, then a few turns of the event loop let work it had posted run while the
    // server, the SDK and the clock still exist.
    ~LiveHomeImReadyTest() override
    {
        home.reset();
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    // Starts the home and waits for its first load to end; every failure text it showed on
    // the way is kept.
    DskLiveHome &startHome()
    {
        home = std::make_unique<DskLiveHome>(args, deps);
        // Connected before start, so a failure text shown during the first load is caught even if
        // a later change clears it.
        QObject::connect(home.get(), &DskLiveHome::changed, [this] {
            if (home->errorText())
                shownErrors.append(*home->errorText());
        });
        home->start();
        // Not busy means that this load has ended, not that there is a list: before the IM
        // sign-in, loading() is still true here.
        EXPECT_TRUE(spinUntil([this] { return !home->busy(); }));
        return *home;
    }

    // Initialising comes before the login, with the app key the service was built with. A failed
    // assertion leaves only this helper, so a caller that must stop as well wraps the call in
    // ASSERT_NO_FATAL_FAILURE.
    void signInIm()
    {
        NimInitOptions init;
        init.appKey = kAppKey;
        init.sdkRootDir = QStringLiteral("/tmp/nim-test");
        ASSERT_TRUE(runTask(sdk.initialize(init)).ok());
        ASSERT_TRUE(runTask(sdk.loginService().login(QStringLiteral("ov1"), QStringLiteral("tok-1"), {})).ok());
    }

    // Looks in the home's rows rather than the shown entries, so hiding would not change the
    // answer.
    bool showsOv2() const
    {
        for (const DskRow &row : home->rows()) {
            if (row->peer.accid == QStringLiteral("ov2"))
                return true;
        }
        return false;
    }

    // The service, the session and the SDK's initialisation all take this one key.
    static inline const QString kAppKey = QStringLiteral("app-key-live-ready");
    // The order of the members matters. They are built from the top and destroyed from the bottom,
    // so the clock, the service, the SDK and the server are there before their users and outlive
    // them.
    ManualTime time{1'773'000'000'000'000};
    std::shared_ptr<ImServiceSide> service = std::make_shared<ImServiceSide>(kAppKey, time, permissiveServiceRules());
    StandInNimSdk sdk{service, time};
    FakeServer server;
    std::shared_ptr<CoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl(), time);
    DataSourceController sources{true, createDataSourceStore(std::make_shared<MemorySecureStorage>())};
    StaleTeamPurgeSchedule schedule{StaleTeamPurgeSettings{.clock = &time},
                                    [] { return std::make_shared<MemoryStaleTeamPurgeStore>(); }};
    TeamExitLog exitLog;
    std::unique_ptr<ChatReadProvider> reads;
    BootTraceRing trace{[](const QString &) {}, time, time};
    LiveHomeArgs args;
    DskLiveHomeDeps deps;
    std::unique_ptr<DskLiveHome> home;
    // Collects each failure text as it appears, where errorText() at the end would give only the
    // last state.
    QStringList shownErrors;
};

TEST_F(LiveHomeImReadyTest, TheFirstLoadWaitsForTheImSdkAndTheListFollowsItsSignIn)
{
    DskLiveHome &live = startHome();
    EXPECT_TRUE(live.loading()) << "the SDK is not ready: the list is still loading";
    EXPECT_EQ(live.errorText(), std::nullopt);

    signInIm();
    // No reload period passes: the SDK's sign-in itself brings the list.
    ASSERT_TRUE(spinUntil([this] { return showsOv2(); }));
    // The row can show before the load that brought it is over, and the states below are settled
    // only after that.
    EXPECT_TRUE(spinUntil([this] { return !home->busy(); }));
    EXPECT_FALSE(live.loading());
    EXPECT_EQ(live.errorText(), std::nullopt);
    // Catches a failure that was shown for a moment and then replaced by the list.
    EXPECT_TRUE(shownErrors.isEmpty()) << shownErrors.join(QLatin1Char('|')).toStdString();
}

// A click can end the home while the load that the IM sign-in started is still out: the
// load ends on its own guard and touches nothing of the home.
TEST_F(LiveHomeImReadyTest, AHomeGoneWhileTheLoadAfterSignInRunsLeavesNothingBehind)
{
    startHome();
    ASSERT_NO_FATAL_FAILURE(signInIm());
    // Read before the home is destroyed and checked at the end: had the load already ended, the
    // rest of the test would prove nothing.
    const bool loading = home->busy();
    home.reset();
    // Gives the load that is still out the turns it needs to finish without its home. Touching the
    // home then would be a use after free, which is what this test would trip over.
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_TRUE(loading) << "the home went while its load was out";
}

TEST_F(LiveHomeImReadyTest, AnImSdkThatNeverSignsInIsAFailureAfterTheSignInLimit)
{
    DskLiveHome &live = startHome();
    // The loop takes each reload that still falls within the limit. With a period of 10 and a
    // limit of 30, say, it runs at 10, 20 and 30, and the step after it lands on 40, the first one
    // past the limit.
    std::chrono::milliseconds waited{0};
    // Each reload ends before the next one, as they do at their real pace.
    while (waited + DskLiveHome::kReloadPeriod <= DskLiveHome::kImStartWait) {
        time.advance(DskLiveHome::kReloadPeriod);
        waited += DskLiveHome::kReloadPeriod;
        // A tick during a load is dropped, so advancing again too early would skip a reload.
        ASSERT_TRUE(spinUntil([this] { return !home->busy(); }));
        EXPECT_EQ(live.errorText(), std::nullopt) << waited.count();
        EXPECT_TRUE(live.loading()) << waited.count();
    }

    // One more period crosses the limit, and the same missing sign-in now counts as a failure and
    // ends the loading state.
    time.advance(DskLiveHome::kReloadPeriod);
    ASSERT_TRUE(spinUntil([this] { return !home->busy(); }));
    EXPECT_EQ(live.errorText(), DskLiveHome::kLoadFailedText);
    EXPECT_FALSE(live.loading());
}

TEST_F(LiveHomeImReadyTest, HidingAConversationMutesItInTheImServiceAndTakesItsRowOut)
{
    HiddenConversationController hidden(
        createHiddenConversationStore(std::make_shared<MemorySecureStorage>()),
        std::make_shared<HiddenRecordsClient>(server.baseUrl(), HiddenRecordsClient::kTimeLimit, time), time);
    deps.hidden = &hidden;
    // Signed in before the home starts, unlike in the other tests, so the first load finds the SDK
    // ready.
    signInIm();
    DskLiveHome &live = startHome();
    const auto listed = [&live] {
        QStringList keys;
        for (const DskEntry &entry : live.model()->entries())
            keys.append(entry->key);
        return keys;
    };
    ASSERT_TRUE(spinUntil([&] { return listed().contains(QStringLiteral("p:ov2")); }));

    EXPECT_TRUE(runTask(live.setConversationHidden(QStringLiteral("p2p:ov2"), true)));
    EXPECT_FALSE(listed().contains(QStringLiteral("p:ov2")));
    // Asked of the service itself, which shows that the mute went out through the SDK and was not
    // just marked on the row. It is ov1's setting for ov2.
    EXPECT_TRUE(service->settings().p2pMuted(QStringLiteral("ov1"), QStringLiteral("ov2")));

    EXPECT_TRUE(runTask(live.setConversationHidden(QStringLiteral("p2p:ov2"), false)));
    EXPECT_TRUE(listed().contains(QStringLiteral("p:ov2")));
    EXPECT_FALSE(service->settings().p2pMuted(QStringLiteral("ov1"), QStringLiteral("ov2")));
    // The controller is a local and is destroyed before the fixture's home, so the home has to let
    // go of it here.
    live.stop();
}

} // namespace
} // namespace orvane::test
