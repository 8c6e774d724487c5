#include "contacts/friend_push.h"
#include "core/api/io_core_client.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/live/dsk_live_home_page.h"
#include "im/session/nim_session.h"
#include "im/session/nim_token_store.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_notices.h"
#include "imsdk_standin/standin_nim_sdk.h"
#include "fake_server.h"
#include "manual_time.h"
#include "notices/notice_center.h"
#include "notices/sound_service.h"
#include "im/stores/notify_user_settings_store.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

const QString kFriendRequestsRoute = QStringLiteral("GET /api/v1/friends/requests");
// Sender ov5 and request id 5 match the row the fixture's server returns to the poll that this
// push sets off.
const QString kPushedRequest = QStringLiteral(R"({"t":"friend_request","from_accid":"ov5","request_id":5})");

// Writes into a list owned by the fixture, since the backend itself is moved into the sound
// service where a test can no longer ask it. The list must outlive the service, so played is
// declared before sounds.
class RecordingSounds final : public SoundBackend
{
public:
    explicit RecordingSounds(QStringList &played) : played_(played) {}
    void play(const QString &asset) override { played_.append(asset); }

private:
    QStringList &played_;
};

// The live home page of ov1, signed in to an in-process IM service through the stand-in SDK,
// over the loopback product server and manual time; its sound service only records.
class LivePageFriendPushTest : public ::testing::Test
{
protected:
    LivePageFriendPushTest()
    {
        service->accounts().add(QStringLiteral("ov1"), QStringLiteral("tok-1"));
        service->accounts().add(QStringLiteral("ov5"), QStringLiteral("tok-5"));
        NimInitOptions init;
        init.appKey = kAppKey;
        init.sdkRootDir = QStringLiteral("/tmp/nim-test");
        EXPECT_TRUE(runTask(sdk.initialize(init)).ok());
        bool synced = false;
        // Connected before the sign-in, so a sync that finishes while login() is still running is
        // not missed.
        const QMetaObject::Connection syncing = QObject::connect(
            &sdk.localConversationService(), &NimConversationService::syncFinished, [&synced] { synced = true; });
        EXPECT_TRUE(runTask(sdk.loginService().login(QStringLiteral("ov1"), QStringLiteral("tok-1"), {})).ok());
        // The sync after the sign-in is over before the test starts: nothing of it runs later.
        EXPECT_TRUE(spinUntil([&synced] { return synced; }));
        // The slot holds a reference to the local flag, which ends with this constructor; a later
        // sync must not reach it.
        QObject::disconnect(syncing);

        server.on(QStringLiteral("GET /api/v1/conversations"), FakeReply::ok(R"({"items":[]})"));
        server.on(QStringLiteral("GET /api/v1/friends"), FakeReply::ok(R"({"items":[],"has_more":false})"));
        server.on(kFriendRequestsRoute,
                  FakeReply::ok(R"({"items":[{"id":5,"from_accid":"ov5","to_accid":"ov1","status":"pending",)"
                                R"("created_at":"2026-03-07T10:00:00Z","nickname":"小五"}]})"));
        NimSessionDeps nimDeps;
        // The page's session runs over the very SDK object signed in above, so a notice sent to
        // ov1 arrives at this page.
        nimDeps.sdk = &sdk;
        nimDeps.tokens = createNimTokenCache(std::make_shared<MemorySecureStorage>());
        nimDeps.appKey = [] { return kAppKey; };
        nimDeps.timers = &time;
        args.nim = createNimSession(std::move(nimDeps));
        args.core = std::make_shared<IoCoreClient>(server.baseUrl(), time);
        args.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        deps.ports = [] { return createDskPortsFor(); };
        deps.closeChatWindows = []() -> QCoro::Task<void> { co_return; };
        deps.home.timers = &time;
        deps.home.clock = &time;
        deps.home.trace = &trace;
        deps.home.cloudDeletes = [] { return std::shared_ptr<ConvCloudDeleteQueue>(); };
        deps.shell.trace = &trace;
        deps.shell.clock = &time;
        // The friend-request side is told the window is in front, while the sound service below is
        // told it is away. The two answers are independent.
        deps.friends.foreground = [] { return true; };
        // Reads the same settings object the tests update, so the ring can be switched between
        // rounds without rebuilding the fixture.
        deps.friends.switches = NotifySwitches(&settings, &time);
        SoundServiceDeps soundDeps;
        soundDeps.backend = std::make_unique<RecordingSounds>(played);
        soundDeps.clock = &time;
        soundDeps.foreground = [] { return false; }; // the window is away: the ring still sounds
        sounds = std::make_unique<SoundService>(std::move(soundDeps));
        deps.sounds = sounds.get();
    }

    // The page goes first, while the server, SDK and clock it uses still exist. The turns of the
    // event loop then let work it left queued finish before those go too.
    ~LivePageFriendPushTest() override
    {
        page.reset();
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    DskLiveHomePage &showPage()
    {
        // The new page is made before reset() deletes one still held, so for a moment both would
        // exist. A test that needs them strictly one after the other resets page itself first.
        page.reset(static_cast<DskLiveHomePage *>(dskLiveHomePageFactory(deps)(args)));
        page->resize(1024, 620);
        page->show();
        EXPECT_TRUE(spinUntil([this] { return !page->home().busy() && !page->home().loading(); }));
        return *page;
    }

    void pushRequest()
    {
        // A failed send carries no data and counts as 0 clients reached, so it fails here and not
        // later as a banner that never shows.
        const NimResult<int> sent =
            service->notices().sendCustom(QStringLiteral("ov5"), QStringLiteral("ov1"), kPushedRequest);
        EXPECT_EQ(sent.data.value_or(0), 1) << "the signed-in client was reached";
    }

    static inline const QString kAppKey = QStringLiteral("app-key-live-push");
    // Declared ahead of the service, SDK, server and trace that are built with it: members are
    // made in this order and destroyed in reverse.
    ManualTime time{1'773'000'000'000'000};
    std::shared_ptr<ImServiceSide> service = std::make_shared<ImServiceSide>(kAppKey, time, permissiveServiceRules());
    StandInNimSdk sdk{service, time};
    // The process's one center, as the program makes it at start-up.
    std::unique_ptr<SdkNoticeCenter> notices = createNoticeCenter(sdk.notificationService());
    FakeServer server;
    BootTraceRing trace{[](const QString &) {}, time, time};
    LiveHomeArgs args;
    DskLiveHomePageDeps deps;
    QStringList played;
    std::unique_ptr<SoundService> sounds;
    NotifyUserSettingsStore settings{std::make_shared<MemorySecureStorage>()};
    std::unique_ptr<DskLiveHomePage> page;
};

// A pushed request polls at once (the timed poll is 30 s away) and rings per the setting.
TEST_F(LivePageFriendPushTest, APushedRequestPollsAndRingsWhenTheRingIsOn)
{
    for (const bool ringOn : {true, false}) {
        runTask(settings.update(NotifyUserSettings{}.copyWith({.ring = ringOn})));
        played.clear();
        time.advance(std::chrono::seconds(5)); // clear of the sound's repeat gap
        // Counted before the page is shown, so the single extra request allowed below covers
        // showing and push together: showing the page must not poll by itself.
        const int polls = server.count(kFriendRequestsRoute);
        DskLiveHomePage &live = showPage();

        pushRequest();
        ASSERT_TRUE(spinUntil([&] { return live.friendRequests().bannerShown(); })) << "ring " << ringOn;
        EXPECT_EQ(server.count(kFriendRequestsRoute), polls + 1);
        // With the ring on, the sound has up to 10000 ms to come and the wait must succeed. With
        // it off, the wait must run out after 100 ms, and false == false passes.
        EXPECT_TRUE(spinUntil([&] { return !played.isEmpty(); }, std::chrono::milliseconds(ringOn ? 10000 : 100)) ==
                    ringOn);
        EXPECT_EQ(played, ringOn ? QStringList{SoundService::kFriendRequestAsset} : QStringList{}) << "ring " << ringOn;
        // Otherwise the old page would still be alive while the next round changes the setting and
        // moves the clock.
        page.reset();
    }
}

// The center outlives every page: pushes keep reaching the bus, but a page that has gone
// polls no more.
TEST_F(LivePageFriendPushTest, AGonePageNoLongerPollsOnPushes)
{
    // Counted on the bus itself, apart from any page, so the second push can be seen to arrive
    // when no page is left.
    int reached = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&FriendPushBus::instance(), &FriendPushBus::pushed, [&reached] { ++reached; });
    showPage();
    pushRequest();
    EXPECT_TRUE(spinUntil([&] { return reached == 1; }));
    EXPECT_TRUE(spinUntil([&] { return page->friendRequests().bannerShown(); }));
    const int polls = server.count(kFriendRequestsRoute);

    page.reset();
    pushRequest();
    // Without this wait, an unchanged poll count could just mean that the push had not arrived
    // yet.
    EXPECT_TRUE(spinUntil([&] { return reached == 2; })) << "the process's center still listens";
    // Gives a poll wrongly started by the push time to reach the server before the count is
    // compared.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(server.count(kFriendRequestsRoute), polls) << "nothing of the page is left to poll";
    QObject::disconnect(counting);
}

} // namespace
} // namespace orvane::test
