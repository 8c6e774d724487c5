// The phone home's faces: the swipe ring, the busy rule, the two ways into and out of the
// hidden faces, the tab badges and the friend-request cue.
#include "contacts/friends_badge.h"
#include "contacts/friend_read_store.h"
#include "core/records/friend_records.h"
#include "im/stores/notify_user_settings_store.h"
#include "manual_time.h"
#include "notices/sound_service.h"
#include "phone/shell/shell_friend_cue.h"
#include "phone/shell/shell_nav.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// The ring runs chats, contacts, social, me, hiddenSearch, hiddenChats and back to chats.
// Direction 1 moves forward along it and -1 backward, so -1 from chats lands on hiddenChats.
TEST(ShellNav, SwipesFollowTheRingAndWrapAtBothEnds)
{
    struct Case
    {
        ShellFace from;
        int direction;
        ShellFace to;
    };
    const Case cases[] = {
        {ShellFace::chats, -1, ShellFace::hiddenChats},     {ShellFace::chats, 1, ShellFace::contacts},
        {ShellFace::me, 1, ShellFace::hiddenSearch},        {ShellFace::hiddenSearch, 1, ShellFace::hiddenChats},
        {ShellFace::hiddenChats, -1, ShellFace::hiddenSearch}, {ShellFace::social, -1, ShellFace::contacts},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.from) << " by " << c.direction);
        ShellNav nav;
        nav.showDirect(c.from);
        QList<int> directions;
        // Connected after showDirect(), so the list holds only what the swipe emits: exactly one
        // signal, carrying its direction.
        QObject::connect(&nav, &ShellNav::faceChanged, [&](ShellFace, ShellFace, int d) { directions.append(d); });
        nav.swipeBy(c.direction);
        EXPECT_EQ(nav.face(), c.to);
        EXPECT_EQ(nav.swipeFrom(), c.from);
        EXPECT_EQ(directions, QList<int>{c.direction});
        // The face has already changed at this point; busy() speaks of the slide, which lasts
        // until finishSwipe() is called.
        EXPECT_TRUE(nav.busy());
        nav.finishSwipe();
        EXPECT_FALSE(nav.busy());
    }
}

TEST(ShellNav, OnlyAFlingOfThreeHundredPixelsASecondSwipes)
{
    struct Case
    {
        double velocity;
        int direction;
    };
    // The sign flips: a velocity of -300 moves forward by 1 and 300 moves back by 1. The limit
    // itself counts, so 300 swipes and 299 gives 0.
    for (const Case c : {Case{-300, 1}, Case{-1200, 1}, Case{300, -1}, Case{299, 0}, Case{-299, 0}, Case{0, 0}}) {
        SCOPED_TRACE(c.velocity);
        EXPECT_EQ(shellSwipeDirection(c.velocity), c.direction);
    }
    ShellNav nav;
    // Direction 0 must be a complete no-op. If it set busy(), entering the hidden faces would be
    // blocked with no slide to end it.
    nav.swipeBy(shellSwipeDirection(299));
    EXPECT_EQ(nav.face(), ShellFace::chats);
    EXPECT_FALSE(nav.busy());
}

// While a swipe runs only tab taps change the face; the hidden faces' ways in and out wait.
TEST(ShellNav, DuringASwipeTabsStillWorkButEnteringAndLeavingDoNot)
{
    ShellNav nav;
    nav.swipeBy(1); // chats → contacts, still sliding
    ASSERT_TRUE(nav.busy());
    // Both calls come during the slide and must leave the face on contacts.
    nav.enterSearch();
    nav.enterHidden();
    EXPECT_EQ(nav.face(), ShellFace::contacts);
    // Tabs are numbered from 0: chats, contacts, social, me.
    nav.tapTab(2);
    EXPECT_EQ(nav.face(), ShellFace::social) << "a tab shows its face at once";
    EXPECT_FALSE(nav.busy()) << "and cuts the slide short";

    nav.showDirect(ShellFace::me);
    nav.swipeBy(1); // me → hiddenSearch
    ASSERT_EQ(nav.face(), ShellFace::hiddenSearch);
    nav.leaveSearch();
    EXPECT_EQ(nav.face(), ShellFace::hiddenSearch) << "leaving waits for the slide";
    nav.finishSwipe();
    nav.leaveSearch();
    EXPECT_EQ(nav.face(), ShellFace::me);
    // The search face was reached from me with direction 1, so leaving it runs the same step
    // backward.
    EXPECT_EQ(nav.swipeDirection(), -1) << "reached by swiping, the search face swipes back";
}

TEST(ShellNav, BackFromTheSearchFaceReturnsWhereItWasEntered)
{
    ShellNav nav;
    nav.tapTab(1);
    nav.enterSearch();
    EXPECT_EQ(nav.face(), ShellFace::hiddenSearch);
    // The origin decides how leaving works: from the magnifier, leaveSearch() returns to the
    // remembered face, here contacts, while an origin of me swipes back to me.
    EXPECT_EQ(nav.searchOrigin(), SearchHiddenOrigin::magnifier);
    EXPECT_EQ(nav.faceBeforeSearch(), ShellFace::contacts);
    EXPECT_FALSE(nav.busy()) << "a search button shows the face without a slide";
    nav.leaveSearch();
    EXPECT_EQ(nav.face(), ShellFace::contacts);
    EXPECT_FALSE(nav.faceBeforeSearch());

    // Swiping on from me resets the origin, even after a search button was used before.
    nav.enterSearch();
    nav.tapTab(3); // leaves the search face as back does
    // Tab 3 belongs to me, yet the first tap only leaves the search and lands on contacts, where
    // it was entered. It takes the second tap to reach me.
    EXPECT_EQ(nav.face(), ShellFace::contacts);
    nav.tapTab(3);
    nav.swipeBy(1);
    nav.finishSwipe();
    EXPECT_EQ(nav.searchOrigin(), SearchHiddenOrigin::me);
    EXPECT_FALSE(nav.faceBeforeSearch());
}

// From hiddenChats the tab takes the ring's last step, direction 1, which wraps round to chats. On
// chats itself the tap must emit no signal at all.
TEST(ShellNav, TheChatsTabLeavesTheHiddenChatsByASwipe)
{
    ShellNav nav;
    int changes = 0;
    QObject::connect(&nav, &ShellNav::faceChanged, [&] { ++changes; });
    nav.tapTab(0);
    EXPECT_EQ(changes, 0) << "on the chats face the tab does nothing";
    nav.enterHidden();
    EXPECT_EQ(nav.face(), ShellFace::hiddenChats);
    EXPECT_FALSE(nav.busy()) << "the plus menu's item shows the face directly";
    nav.tapTab(0);
    EXPECT_EQ(nav.face(), ShellFace::chats);
    EXPECT_EQ(nav.swipeFrom(), ShellFace::hiddenChats);
    EXPECT_EQ(nav.swipeDirection(), 1);
}

// The key joins the labels of the first and last tab, the two that change: hiddenChats relabels
// the first and hiddenSearch the last. Faces with equal keys need no fade between them.
TEST(ShellBarRules, LabelsAndKeyFollowTheHiddenFaces)
{
    EXPECT_EQ(shellBarKey(ShellFace::chats), QStringLiteral("聊天|我"));
    EXPECT_EQ(shellBarKey(ShellFace::hiddenChats), QStringLiteral("会话（隐藏）|我"));
    EXPECT_EQ(shellBarKey(ShellFace::hiddenSearch), QStringLiteral("聊天|搜索（含隐藏会话）"));
    EXPECT_EQ(shellBarKey(ShellFace::social), shellBarKey(ShellFace::me)) << "no fade between ordinary tabs";
}

// Unmuted messages win: 99 unmuted with 4 muted shows "99" and ignores the 4. From 100 on the text
// is "99+", and the dot appears only when nothing unmuted is left.
TEST(ShellBarRules, ChatsBadgeCountsUnmutedAndDotsMuted)
{
    struct Case
    {
        int unmuted, muted;
        ChatsTabBadge badge;
    };
    const Case cases[] = {
        {150, 0, {ChatsTabBadge::Kind::count, QStringLiteral("99+")}},
        {99, 4, {ChatsTabBadge::Kind::count, QStringLiteral("99")}},
        {0, 3, {ChatsTabBadge::Kind::dot, {}}},
        {0, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.unmuted << "/" << c.muted);
        EXPECT_EQ(chatsTabBadge(c.unmuted, c.muted), c.badge);
    }
}

// The number is the plain sum, as in 2 + 0 + 3 = 5. Friend requests decide the badge's key when
// there are some, otherwise moments do. Team news changes the kind but still counts all: 1 + 4 + 0
// = 5.
TEST(ShellBarRules, SocialBadgeAddsTheThreeCountsAndPrefersTheTeamNewsMark)
{
    struct Case
    {
        int friends, news, moments;
        SocialTabBadge badge;
    };
    const Case cases[] = {
        {0, 0, 0, {}},
        {2, 0, 3, {SocialTabBadge::Kind::count, 5, QStringLiteral("tabSocialRequestBadge")}},
        {0, 0, 3, {SocialTabBadge::Kind::count, 3, QStringLiteral("tabSocialMomentsBadge")}},
        {1, 4, 0, {SocialTabBadge::Kind::teamNews, 5, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.friends << "/" << c.news << "/" << c.moments);
        EXPECT_EQ(socialTabBadge(c.friends, c.news, c.moments), c.badge);
    }
}

// Records the friend-request sounds asked for.
class FriendSounds final : public SoundServicePort
{
public:
    using SoundServicePort::playFriendRequest;
    bool playMessage(bool, bool, ChatAlertPrefs) override { return false; }
    bool playFriendRequest(bool, ChatAlertPrefs prefs) override
    {
        // Logged whatever the prefs say, so asked counts the calls made, not the sounds heard; the
        // return value tells the caller whether it rang.
        asked.append(prefs);
        return prefs.sound;
    }
    QList<ChatAlertPrefs> asked;
};

// Joins the cue to a FriendsBadge, which turns requests into notices, and records both outcomes:
// calls for a sound in sounds.asked and notices in notices.
class FriendCueTest : public ::testing::Test
{
protected:
    FriendCueTest()
    {
        FriendsBadgeDeps deps;
        deps.createReadStore = [] { return createFriendReadStore(std::make_shared<MemorySecureStorage>()); };
        deps.showNotice = [this](FriendNotice notice) { notices.append(notice); };
        badge = std::make_unique<FriendsBadge>(std::move(deps));
    }

    ShellFriendCuePorts ports(bool foreground)
    {
        ShellFriendCuePorts ports;
        // Returns a copy and leaves arrivals filled, so a second cue sees the same request again.
        // The test of repeated requests depends on this.
        ports.takeArrivals = [this] { return arrivals; };
        ports.loadPrefs = [this] { return alerts.load(QStringLiteral("ov1"), kFriendRequestAlertKey); };
        ports.sounds = &sounds;
        ports.foreground = [foreground] { return foreground; };
        ports.route = badge->noticeRoute();
        // Reads the switches from notify and the hour from the manual clock, so a do-not-disturb
        // check does not depend on the real time.
        ports.switches = NotifySwitches(&notify, &time);
        return ports;
    }

    ManualTime time;
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    // This store and the next are built from storage, so storage must be declared before them.
    ChatAlertStore alerts{storage};
    NotifyUserSettingsStore notify{storage};
    FriendSounds sounds;
    std::unique_ptr<FriendsBadge> badge;
    QList<FriendNotice> notices;
    QList<FriendRequestItem> arrivals;
    QObject shell;
};

TEST_F(FriendCueTest, InTheForegroundARequestRingsWithoutANotice)
{
    // Saved under the same account and key that ports() loads from, so the recorded call must
    // carry this choice of no sound.
    runTask(alerts.save(QStringLiteral("ov1"), kFriendRequestAlertKey, ChatAlertPrefs{false, true}));
    FriendRequestItem request;
    request.id = 31;
    request.fromAccid = QStringLiteral("ov9");
    arrivals = {request};
    runTask(cueFriendRequest(ports(true), &shell));
    ASSERT_EQ(sounds.asked.size(), 1);
    EXPECT_FALSE(sounds.asked.first().sound) << "the stored choice for friend requests is used";
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(FriendCueTest, InTheBackgroundTheSameRequestGivesOneNotice)
{
    FriendRequestItem request;
    request.id = 31;
    request.fromAccid = QStringLiteral("ov9");
    request.nickname = QStringLiteral("九号");
    request.message = QStringLiteral("  你好  ");
    arrivals = {request};
    runTask(cueFriendRequest(ports(false), &shell));
    // The same id a second time asks for the sound again but gives no second notice: two calls,
    // one notice.
    runTask(cueFriendRequest(ports(false), &shell));
    EXPECT_EQ(sounds.asked.size(), 2);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first(), (FriendNotice{QStringLiteral("ov9"), QStringLiteral("新的朋友"),
                                             QStringLiteral("九号 请求添加你为好友：你好"), QStringLiteral("request")}));

    // A new id gets past the once-only rule. With the message unset, the body must end after the
    // sentence, without the colon or an empty tail.
    request.id = 32;
    request.message.reset();
    arrivals = {request};
    runTask(cueFriendRequest(ports(false), &shell));
    ASSERT_EQ(notices.size(), 2) << "another request is another notice";
    EXPECT_EQ(notices.last().body, QStringLiteral("九号 请求添加你为好友"));
}

// "通知响铃" off holds the sound back, "通知显示消息详情" off the request's words, and a
// do-not-disturb period both the sound and the notice.
TEST_F(FriendCueTest, TheNotificationSwitchesHoldTheSoundAndTheNoticeBack)
{
    struct Case
    {
        const char *what;
        NotifyUserSettings::Changes switches;
        // Counts calls to the sound port. Ring off expects 0, so the port is not even asked,
        // unlike a stored choice of no sound, which still reaches it.
        int sounds;
        std::optional<QString> body;
    };
    const QString full = QStringLiteral("九号 请求添加你为好友：你好");
    qint64 nextId = 40; // each case a new request: a request tells once
    for (const Case &c : {
             Case{"all on", {}, 1, full},
             Case{"ring off", {.ring = false}, 0, full},
             Case{"details off", {.showDetail = false}, 1, QStringLiteral("九号 请求添加你为好友")},
             // A period whose start is its end covers the whole day, in any zone.
             Case{"do not disturb", {.dndOn = true, .dndFromH = 3, .dndToH = 3}, 0, std::nullopt},
         }) {
        SCOPED_TRACE(c.what);
        // Starts from default settings each time, so a switch turned off in one case does not
        // carry over into the next.
        runTask(notify.update(NotifyUserSettings{}.copyWith(c.switches)));
        sounds.asked.clear();
        notices.clear();
        FriendRequestItem request;
        request.id = nextId++;
        request.fromAccid = QStringLiteral("ov9");
        request.nickname = QStringLiteral("九号");
        request.message = QStringLiteral("你好");
        arrivals = {request};
        runTask(cueFriendRequest(ports(false), &shell));
        EXPECT_EQ(int(sounds.asked.size()), c.sounds);
        // Checked with ASSERT because first() below needs a notice to exist.
        ASSERT_EQ(notices.size(), c.body ? 1 : 0);
        if (c.body)
            EXPECT_EQ(notices.first().body, *c.body);
    }
}

TEST_F(FriendCueTest, NothingRingsOnceTheShellIsGone)
{
    FriendRequestItem request;
    request.id = 5;
    request.fromAccid = QStringLiteral("ov9");
    arrivals = {request};
    auto *gone = new QObject;
    // A QPointer turns null when its object is deleted, which is how the cue can learn that the
    // shell is gone without touching freed memory.
    QPointer<QObject> mounted(gone);
    delete gone;
    // Run as in the background, where a living shell would get both a sound and a notice, so two
    // empty lists show that the missing shell stopped them.
    runTask(cueFriendRequest(ports(false), mounted));
    EXPECT_TRUE(sounds.asked.isEmpty());
    EXPECT_TRUE(notices.isEmpty());
}

} // namespace
} // namespace orvane::test
