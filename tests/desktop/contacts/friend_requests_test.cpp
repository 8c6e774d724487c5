/*
 * Drives DskFriendRequests against a fake HTTP server and checks how polls and pushes turn into a
 * banner, an unread count, background notices and sounds. The fixture supplies the dependencies,
 * start() builds and arms the object, and tick() moves the manual clock by one poll period and
 * waits for the request that follows. Pushes enter through the bus; results are read from the
 * object's getters and from counters that the fixture's callbacks fill. The server keeps the
 * request count, so it runs on when a test replaces the object.
 */
#include "contacts/friend_push.h"
#include "contacts/friend_read_store.h"
#include "core/api/io_core_client.h"
#include "desktop/live/dsk_friend_requests.h"
#include "fake_server.h"
#include "im/stores/notify_user_settings_store.h"
#include "manual_time.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Keys both the canned replies and the request counter. It carries no query string; the first test
// checks box and status through server.last().
const QString kPendingRoute = QStringLiteral("GET /api/v1/friends/requests");

// The names text is pasted in just before the closing brace, so it must be empty or start with a
// comma. For id 5 and an empty names the sender is u5 and the object ends after created_at.
QByteArray friendRequestJson(qint64 id, const QByteArray &names)
{
    return R"({"id":)" + QByteArray::number(id) + R"(,"from_accid":"u)" + QByteArray::number(id)
           + R"(","to_accid":"ov1","status":"pending","created_at":"2026-03-07T10:00:00Z")" + names + "}";
}

// Each item must already be a complete JSON object. An empty list gives {"items":[]}, which is
// still a valid reply.
FakeReply pendingReply(const QList<QByteArray> &items)
{
    return FakeReply::ok(R"({"items":[)" + items.join(',') + "]}");
}

// The sender follows from the id, so id 4 comes from u4. The fixed nickname is what the notice
// texts in the acceptance test start with.
FriendPush friendPushOfType(const QString &type, qint64 id)
{
    return FriendPush{type, QStringLiteral("u%1").arg(id), QStringLiteral("韩梅梅"), std::nullopt, id};
}

// The friend-request side of the live home over the loopback product server, on manual
// time, with its own push bus and an in-memory store; notices, sounds and the foreground
// state are the test's.
class FriendRequestsTest : public ::testing::Test
{
protected:
    // The callbacks capture this and read foreground at call time, so a test may flip it while the
    // object runs. args and deps are handed over in start(), so a test changes args before calling
    // it.
    FriendRequestsTest()
    {
        args.core = core;
        args.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        deps.timers = &time;
        deps.bus = &bus;
        deps.store = store;
        deps.notify = [this](DskNotice notice) { notices.append(notice); };
        deps.switches = NotifySwitches(&settings, &time);
        deps.foreground = [this] { return foreground; };
        deps.playSound = [this]() -> QCoro::Task<void> {
            ++sounds;
            co_return;
        };
    }

    // The signal is connected before start() runs, so a change raised while starting is counted
    // too. The returned reference dies with the object: after requests.reset() or another start()
    // the old one must not be used.
    DskFriendRequests &start()
    {
        requests = std::make_unique<DskFriendRequests>(args, deps);
        QObject::connect(requests.get(), &DskFriendRequests::changed, [this] { ++changes; });
        requests->start();
        return *requests;
    }

    // One timed poll, waited for until its cue ran (or, without new requests, until the
    // server answered and the event loop moved on).
    void tick(int expectedPolls)
    {
        // Advancing by exactly one period makes the armed poll due. expectedPolls is the server's
        // total so far and not the number for this tick, so a test passes 1, then 2, even across a
        // restart.
        time.advance(DskFriendRequests::kPollPeriod);
        // A failed ASSERT here returns from tick() alone; the calling test goes on to its own
        // checks.
        ASSERT_TRUE(spinUntil([&] { return server.count(kPendingRoute) == expectedPolls; }));
        // The condition is never true, so this runs the event loop for the full 30 ms and its
        // result is ignored. Without it the checks could run before the reply has been handled.
        spinUntil([] { return false; }, std::chrono::milliseconds(30));
    }

    // Declaration order matters: core is built from the server's address and the clock, and store
    // from storage, so those come first.
    FakeServer server;
    ManualTime time;
    std::shared_ptr<CoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl(), time);
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    // The store writes into storage, which the fixture keeps as well so that a test can look at
    // the raw saved values.
    std::shared_ptr<FriendReadStore> store = createFriendReadStore(storage);
    FriendPushBus bus;
    DskFriendRequestsArgs args;
    DskFriendRequestsDeps deps;
    std::shared_ptr<MemorySecureStorage> settingsStorage = std::make_shared<MemorySecureStorage>();
    NotifyUserSettingsStore settings{settingsStorage};
    QList<DskNotice> notices;
    int sounds = 0;
    int changes = 0;
    bool foreground = false;
    // Declared last and so destroyed first, while the clock, bus and settings it was given
    // pointers to still exist.
    std::unique_ptr<DskFriendRequests> requests;
};

// The remark wins over the nickname and is trimmed: " 老李 " appears as 老李 in the text.
TEST_F(FriendRequestsTest, TheBannerNamesOneNewRequestThenCountsTheNextOnes)
{
    const QByteArray lee = friendRequestJson(1, R"(,"nickname":"李","remark":" 老李 ")");
    // The replies are used in turn. The second one repeats request 1, so just request 2 is new
    // there, yet the banner reads 2 because the first was never dismissed.
    server.on(kPendingRoute, QList<FakeReply>{pendingReply({lee}), pendingReply({friendRequestJson(2, ""), lee})});
    DskFriendRequests &live = start();
    EXPECT_EQ(server.count(kPendingRoute), 0) << "arming does not poll";

    tick(1);
    EXPECT_EQ(server.last().query.queryItemValue(QStringLiteral("box")), QStringLiteral("in"));
    EXPECT_EQ(server.last().query.queryItemValue(QStringLiteral("status")), QStringLiteral("pending"));
    EXPECT_EQ(dskFriendRequestBannerText(live.banner()), QStringLiteral("老李 请求添加你为好友"));
    EXPECT_EQ(live.unreadCount(), 1);

    tick(2);
    EXPECT_EQ(live.banner().count, 2);
    EXPECT_EQ(dskFriendRequestBannerText(live.banner()), QStringLiteral("2 条新的好友申请"));
    // The ids stand in the order of the reply, with 2 ahead of 1.
    EXPECT_EQ(live.pendingIds(), (QList<qint64>{2, 1}));
    EXPECT_EQ(live.unreadCount(), 2);
    EXPECT_EQ(notices.size(), 2) << "each poll that found a request told once in the background";
    // A click on it opens the requests.
    EXPECT_EQ(notices.last(), (DskNotice{QStringLiteral("新的朋友"), QStringLiteral("2 条新的好友申请"),
                                         DskNoticeLevel::normal, {{QStringLiteral("kind"), QStringLiteral("request")}}}));
}

TEST_F(FriendRequestsTest, OpeningFromTheBannerClearsItAndTheIdsStayReadAfterARestart)
{
    server.on(kPendingRoute, pendingReply({friendRequestJson(5, R"(,"nickname":"五")")}));
    DskFriendRequests &live = start();
    tick(1);
    ASSERT_TRUE(live.bannerShown());
    ASSERT_EQ(live.unreadCount(), 1);

    live.openFriendRequestsFromBanner();
    EXPECT_FALSE(live.bannerShown());
    EXPECT_EQ(live.unreadCount(), 0);
    EXPECT_EQ(live.openCounter(), 1);
    // The read ids are saved under a key made from the account id, here ov1.
    const QString key = friendReadStorageKey(QStringLiteral("ov1"));
    // The save finishes on the event loop, so the test waits for the key to appear before it
    // destroys the object that started the save.
    ASSERT_TRUE(spinUntil([&] { return storage->values().contains(key); }));

    requests.reset();
    DskFriendRequests &again = start();
    // The server has already counted the first object's poll, so the new object's first poll is
    // number 2.
    tick(2);
    EXPECT_EQ(again.unreadCount(), 0) << "the read ids came back from the store";
    EXPECT_EQ(dskFriendRequestBannerText(again.banner()), QStringLiteral("五 请求添加你为好友"))
        << "the banner announces what was waiting at the first poll";
}

// Opening from the contact list marks the requests read and raises the open counter but leaves the
// banner up. Dismissing the banner afterwards hides it without counting as another opening.
TEST_F(FriendRequestsTest, OpeningFromTheContactListKeepsTheBanner)
{
    server.on(kPendingRoute, pendingReply({friendRequestJson(5, "")}));
    DskFriendRequests &live = start();
    tick(1);
    live.openFriendRequests();
    EXPECT_TRUE(live.bannerShown());
    EXPECT_EQ(live.unreadCount(), 0);
    EXPECT_EQ(live.openCounter(), 1);
    live.dismissBanner();
    EXPECT_FALSE(live.bannerShown());
    EXPECT_EQ(live.openCounter(), 1);
}

TEST_F(FriendRequestsTest, ThePanesReportRecountsTheUnreadOnes)
{
    server.on(kPendingRoute, pendingReply({friendRequestJson(5, ""), friendRequestJson(6, "")}));
    DskFriendRequests &live = start();
    tick(1);
    ASSERT_EQ(live.unreadCount(), 2);
    // changes also counts what start() and the poll raised, so the test compares against this
    // baseline to prove that the report raises one signal.
    const int before = changes;
    // Id 7 was in no poll reply. The report still adds it to the pending ids, and since all three
    // are now read the unread count falls from 2 to 0.
    live.markFriendIdsRead({5, 6, 7});
    EXPECT_EQ(live.unreadCount(), 0);
    EXPECT_EQ(live.pendingIds(), (QList<qint64>{5, 6, 7}));
    EXPECT_EQ(changes, before + 1);
}

TEST_F(FriendRequestsTest, OfflineThereIsNoTimedPollButAPushedRequestPolls)
{
    // Must be set before start(), because the object receives args when it is built.
    args.offline = true;
    server.on(kPendingRoute, pendingReply({friendRequestJson(3, "")}));
    DskFriendRequests &live = start();
    EXPECT_FALSE(live.pollArmed());
    // nullopt means that nothing at all waits on the manual clock, which is stronger than
    // pollArmed() being false.
    EXPECT_EQ(time.nextDueIn(), std::nullopt);

    // The clock is never advanced in this test, so the one request counted below can come from
    // nothing but the push.
    bus.add(friendPushOfType(kFriendPushRequest, 3));
    ASSERT_TRUE(spinUntil([&] { return live.bannerShown(); }));
    EXPECT_EQ(server.count(kPendingRoute), 1);
}

TEST_F(FriendRequestsTest, ComingOnlineArmsThePollThatAnOfflineStartSkipped)
{
    args.offline = true;
    server.on(kPendingRoute, pendingReply({friendRequestJson(3, "")}));
    DskFriendRequests &live = start();
    ASSERT_FALSE(live.pollArmed());

    live.setOffline(false);
    EXPECT_TRUE(live.pollArmed());
    tick(1);
    EXPECT_TRUE(live.bannerShown());
    tick(2);
    // The last tick landed exactly on the due time, so a full period left shows that the timer was
    // armed again after the poll.
    EXPECT_EQ(time.nextDueIn(), DskFriendRequests::kPollPeriod) << "it keeps polling";
}

// One row of the cue table. The flags set the scene, and sounds and notices are the totals
// expected after the first poll and again after the second.
struct FriendCueCase
{
    const char *name;
    bool foreground;
    bool ring;
    // When this is set the test stores no settings, so ring and quiet have no effect in that row.
    bool ringFails;
    bool quiet; // inside a do-not-disturb period
    int sounds;
    int notices;
};

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class FriendRequestCueTest : public FriendRequestsTest, public ::testing::WithParamInterface<FriendCueCase>
{
};

TEST_P(FriendRequestCueTest, SoundFollowsTheSwitchesAndTheNoticeTheBackground)
{
    const FriendCueCase &cue = GetParam();
    foreground = cue.foreground;
    if (cue.ringFails) {
        settingsStorage->setFailReads(true);
    } else {
        NotifyUserSettings chosen;
        chosen.ring = cue.ring;
        // A period whose start is its end covers the whole day, whatever the zone the test runs in.
        chosen.dndOn = cue.quiet;
        // Both hours are set in every stored row, and dndOn alone decides whether the period
        // counts.
        chosen.dndFromH = chosen.dndToH = 7;
        // Runs the save to its end, so the chosen switches are in place before the first poll asks
        // for them.
        runTask(settings.update(chosen));
    }
    server.on(kPendingRoute, pendingReply({friendRequestJson(8, "")}));
    DskFriendRequests &live = start();
    tick(1);
    EXPECT_TRUE(live.bannerShown()) << "the banner shows in the foreground too";
    EXPECT_EQ(sounds, cue.sounds);
    EXPECT_EQ(notices.size(), cue.notices);
    // The server returns request 8 again, so both totals must stay where the first poll left them.
    tick(2);
    EXPECT_EQ(sounds, cue.sounds) << "a request already known is not new";
    EXPECT_EQ(notices.size(), cue.notices);
}

// UnreadableRingCountsAsOn has ring false but expects one sound, because a failed read falls back
// to ringing. BackgroundDoNotDisturb has ring true and expects neither sound nor notice. The
// lambda uses each row's name as the test suffix, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cues, FriendRequestCueTest,
    ::testing::Values(FriendCueCase{"ForegroundRingOn", true, true, false, false, 1, 0},
                      FriendCueCase{"ForegroundRingOff", true, false, false, false, 0, 0},
                      FriendCueCase{"BackgroundRingOff", false, false, false, false, 0, 1},
                      FriendCueCase{"UnreadableRingCountsAsOn", false, false, true, false, 1, 1},
                      FriendCueCase{"BackgroundDoNotDisturb", false, true, false, true, 0, 0}),
    [](const ::testing::TestParamInfo<FriendCueCase> &info) { return std::string(info.param.name); });

TEST_F(FriendRequestsTest, APushedAcceptanceInTheBackgroundTellsOnce)
{
    DskFriendRequests &live = start();
    bus.add(friendPushOfType(kFriendPushAccepted, 4));
    // The same acceptance again: three pushes go in and two notices are expected.
    bus.add(friendPushOfType(kFriendPushAccepted, 4));
    FriendPush rejected = friendPushOfType(kFriendPushRejected, 9);
    bus.add(rejected);
    ASSERT_TRUE(spinUntil([&] { return notices.size() == 2; }));
    // Two notices have arrived by now; the extra 30 ms gives a wrong third one time to show up.
    spinUntil([] { return false; }, std::chrono::milliseconds(30));
    // A click on either opens what it is about: the person who accepted, the requests.
    EXPECT_EQ(notices, (QList<DskNotice>{{QStringLiteral("对方同意"), QStringLiteral("韩梅梅 已同意你的好友申请"),
                                          DskNoticeLevel::normal,
                                          {{QStringLiteral("kind"), QStringLiteral("accepted")},
                                           {QStringLiteral("accid"), QStringLiteral("u4")}}},
                                         {QStringLiteral("好友申请"), QStringLiteral("韩梅梅 拒绝了你的好友申请"),
                                          DskNoticeLevel::normal,
                                          {{QStringLiteral("kind"), QStringLiteral("rejected")},
                                           {QStringLiteral("accid"), QStringLiteral("u9")}}}}));
    EXPECT_EQ(server.count(kPendingRoute), 0);

    foreground = true;
    // Id 11 has not been used before, so the missing notice is due to the foreground and not to
    // the duplicate rule.
    bus.add(friendPushOfType(kFriendPushAccepted, 11));
    spinUntil([] { return false; }, std::chrono::milliseconds(30));
    EXPECT_EQ(notices.size(), 2) << "nothing is raised in the foreground";
    EXPECT_TRUE(live.live());
}

TEST_F(FriendRequestsTest, AFailedPollKeepsWhatIsShown)
{
    // The first poll succeeds and the second gets a 500. A failed request still counts on the
    // server, so tick(2) works as usual.
    server.on(kPendingRoute, QList<FakeReply>{pendingReply({friendRequestJson(5, "")}), FakeReply::json(500, "{}")});
    DskFriendRequests &live = start();
    tick(1);
    ASSERT_EQ(live.unreadCount(), 1);
    tick(2);
    EXPECT_EQ(live.unreadCount(), 1);
    EXPECT_EQ(live.pendingIds(), (QList<qint64>{5}));
    EXPECT_TRUE(live.bannerShown());
}

TEST_F(FriendRequestsTest, NothingIsPolledOrShownAfterStop)
{
    server.on(kPendingRoute, pendingReply({friendRequestJson(5, "")}));
    DskFriendRequests &live = start();
    live.stop();
    EXPECT_FALSE(live.pollArmed());
    bus.add(friendPushOfType(kFriendPushRequest, 5));
    bus.add(friendPushOfType(kFriendPushAccepted, 6));
    // Nothing is expected to happen, so there is no condition to wait for; a fixed wait gives
    // stray work the chance to show.
    spinUntil([] { return false; }, std::chrono::milliseconds(30));
    EXPECT_EQ(server.count(kPendingRoute), 0);
    EXPECT_TRUE(notices.isEmpty());
}

} // namespace
} // namespace orvane::test
