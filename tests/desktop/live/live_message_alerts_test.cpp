// The cues of incoming messages on the desktop: which rows of a refreshed list are news, the
// message sound, and the desktop notification while the window is away.
#include "chat/chat_alert_store.h"
#include "chat/chat_clear_store.h"
#include "core/api/io_core_client.h"
#include "desktop/host/dsk_pref_store.h"
#include "desktop/live/dsk_live_home.h"
#include "desktop/live/dsk_message_alerts.h"
#include "desktop/panes/me/dsk_settings_state.h"
#include "fake_server.h"
#include "im/stores/notify_user_settings_store.h"
#include "manual_time.h"
#include "notices/message_notify.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <vector>

namespace orvane::test {
namespace {

// Makes a list row whose names follow its id: 2 gives the peer "ov2", and 3 with `team` set gives
// the team "t3". An empty `sender` marks the last message as the account's own. No message time is
// set, so two versions of a row differ only in unread count, body and sender.
ConversationSummary row(qint64 id, int unread, const QString &body, const QString &sender = QStringLiteral("小二"),
                        bool team = false)
{
    ConversationSummary r;
    r.id = id;
    if (team) {
        r.peer.convType = QStringLiteral("team");
        r.peer.teamId = QStringLiteral("t%1").arg(id);
        r.peer.name = QStringLiteral("群%1").arg(id);
    } else {
        r.peer.accid = QStringLiteral("ov%1").arg(id);
        // Every direct chat gets the same nickname, which the notification title is checked
        // against further down.
        r.peer.nickname = QStringLiteral("小二");
    }
    r.unread = unread;
    r.lastBody = body;
    r.senderNickname = sender;
    return r;
}

// Each case compares a list of at most one row with its newer version and expects one row back
// when it is news, none otherwise. The count decides first: 2 falling to 1 is no news even though
// the body changes, and a changed body at an equal count is news only while something is unread
// and the other side wrote it.
TEST(DskIncomingRows, NewsIsARowWithMoreUnreadOrAnAdvancedMessageFromTheOtherSide)
{
    struct Case
    {
        const char *what;
        // Empty means the conversation was not in the earlier list at all, which is passed on as
        // an empty list.
        std::optional<ConversationSummary> before;
        ConversationSummary now;
        bool news;
    };
    const std::vector<Case> cases = {
        {"a new row with unread", std::nullopt, row(2, 1, QStringLiteral("在吗")), true},
        {"a new row read already", std::nullopt, row(2, 0, QStringLiteral("在吗")), false},
        {"unread grew", row(2, 1, QStringLiteral("a")), row(2, 2, QStringLiteral("a")), true},
        {"unread went down", row(2, 2, QStringLiteral("a")), row(2, 1, QStringLiteral("b")), false},
        {"same unread, a new message from them", row(2, 1, QStringLiteral("a")), row(2, 1, QStringLiteral("b")), true},
        {"same unread, a new message of mine", row(2, 1, QStringLiteral("a")),
         row(2, 1, QStringLiteral("b"), QString()), false},
        {"read, a new message from them", row(2, 0, QStringLiteral("a")), row(2, 0, QStringLiteral("b")), false},
        {"nothing changed", row(2, 1, QStringLiteral("a")), row(2, 1, QStringLiteral("a")), false},
        {"a team's new message", row(3, 1, QStringLiteral("a"), QStringLiteral("甲"), true),
         row(3, 1, QStringLiteral("b"), QStringLiteral("甲"), true), true},
    };
    for (const Case &c : cases) {
        const QList<ConversationSummary> before = c.before ? QList<ConversationSummary>{*c.before}
                                                           : QList<ConversationSummary>{};
        EXPECT_EQ(dskIncomingRows(before, {c.now}).size(), c.news ? 1 : 0) << c.what;
    }
}

// Feeds conversation lists to the alerts object and records what it would play or show. The home
// is built here only to supply titles, and the callbacks read the fixture's fields when they run,
// so a test can change `foreground` or `onScreen` after `build()`.
class MessageAlertsTest : public ::testing::Test
{
protected:
    MessageAlertsTest() { build(); }

    // A home over new stores, with nothing cued yet.
    void build()
    {
        // The alerts object goes first because it holds raw pointers to the home and to both
        // stores, all of which are replaced below.
        watch.reset();
        home.reset();
        // New storage for each build keeps the switches saved by one case from reaching the next.
        storage = std::make_shared<MemorySecureStorage>();
        alerts = std::make_unique<ChatAlertStore>(storage);
        settings = std::make_unique<NotifyUserSettingsStore>(storage);
        prefs = std::make_shared<DskMemoryPrefStore>();
        foreground = false;
        onScreen.reset();
        sounds.clear();
        notices.clear();
        LiveHomeArgs args;
        args.core = std::make_shared<IoCoreClient>(server.baseUrl());
        args.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        DskLiveHomeDeps deps;
        deps.timers = &time;
        deps.clock = &time;
        home = std::make_unique<DskLiveHome>(args, deps);
        DskMessageAlertDeps alertDeps;
        alertDeps.account = args.session.accid;
        // The home is captured as a raw pointer, so it has to live as long as `watch` can ask for
        // a title.
        alertDeps.titleOf = [home = home.get()](const ConversationSummary &row) { return home->titleOf(row.peer); };
        // Records a sound as "muted:sound", so "0:1" is a chat that is not muted with its sound
        // on. The parameter `prefs` hides the fixture's field of the same name.
        alertDeps.playMessage = [this](bool muted, ChatAlertPrefs prefs) {
            sounds.append(QStringLiteral("%1:%2").arg(muted).arg(prefs.sound));
        };
        alertDeps.notify = [this](DskNotice notice) { notices.append(notice); };
        alertDeps.foreground = [this] { return foreground; };
        alertDeps.onScreen = [this] { return onScreen; };
        alertDeps.alerts = alerts.get();
        alertDeps.switches = NotifySwitches(settings.get(), &time);
        alertDeps.prefs = prefs;
        watch = std::make_unique<DskMessageAlerts>(alertDeps);
    }

    void refresh(const QList<ConversationSummary> &rows)
    {
        // The cues are checked right after this returns, so the event loop is turned ten times to
        // let queued work run first.
        watch->noteRows(rows);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    // Members are destroyed in reverse order, so `watch` goes before the home, and the home before
    // the stores, the clock and the server. Keep that order when adding a member.
    FakeServer server;
    ManualTime time;
    std::shared_ptr<MemorySecureStorage> storage;
    std::unique_ptr<ChatAlertStore> alerts;
    std::unique_ptr<NotifyUserSettingsStore> settings;
    std::shared_ptr<DskMemoryPrefStore> prefs;
    std::unique_ptr<DskLiveHome> home;
    std::unique_ptr<DskMessageAlerts> watch;
    bool foreground = false;
    // The key of the chat being shown, in the list's form such as "p:ov2", or nothing when no chat
    // is shown.
    std::optional<QString> onScreen;
    QStringList sounds;
    QList<DskNotice> notices;
};

// The first refresh only sets what later lists are compared with. The second raises unread from 0
// to 1, which gives one sound and one notice.
TEST_F(MessageAlertsTest, InTheBackgroundANewMessageRingsAndRaisesANotificationThatOpensItsChat)
{
    refresh({row(2, 0, QStringLiteral("早"))});
    EXPECT_TRUE(sounds.isEmpty()) << "the first list is no news";
    refresh({row(2, 1, QStringLiteral("在吗"))});
    EXPECT_EQ(sounds, QStringList{QStringLiteral("0:1")});
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first().title, QStringLiteral("小二"));
    EXPECT_EQ(notices.first().body, QStringLiteral("在吗"));
    // The tap arguments must decode back to the peer's account and the chat kind, since a click on
    // the notice finds its chat through them.
    EXPECT_EQ(messageNotifyTargetFromArgs(notices.first().tap),
              (MessageNotifyTarget{QStringLiteral("ov2"), MessageNotifyKind::p2p}));

    // Without details the notification names the conversation only.
    NotifyUserSettings quiet = runTask(settings->load());
    quiet.showDetail = false;
    runTask(settings->update(quiet));
    // Unread has to grow again, here from 1 to 2, or the row would be no news and the hidden body
    // would go unchecked.
    refresh({row(2, 2, QStringLiteral("人呢"))});
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(notices.last().body.isEmpty());
}

// Each case starts from new stores, arranges its switches, passes a read row as the baseline and
// then the same row with one unread message. Sounds and notices are counted apart because some
// switches hold back only one of them.
TEST_F(MessageAlertsTest, SwitchesAndTheChatOnScreenHoldTheCuesBack)
{
    struct Case
    {
        const char *what;
        std::function<void()> arrange;
        int sounds;
        int notices;
    };
    const std::vector<Case> cases = {
        {"in front, another chat open", [this] { foreground = true; }, 1, 0},
        {"in front, this chat open",
         [this] {
             // Being in front is not enough to silence the sound, as the case before shows. The
             // key on screen must also be that of the row with the news, "p:ov2" for id 2.
             foreground = true;
             onScreen = QStringLiteral("p:ov2");
         },
         0, 0},
        {"away, 桌面通知 off", [this] { runTask(prefs->write(kDskNotifyDesktopKey, QStringLiteral("0"))); }, 1, 0},
        {"away, the banner switch of the chat off",
         [this] {
             // Sound on and banner off for this one chat. The entry is stored under the account
             // and the chat's key, so the row passed here needs only the right id, not the right
             // body.
             runTask(alerts->save(QStringLiteral("ov1"), chatClearKeyOf(row(2, 0, {})), ChatAlertPrefs{true, false}));
         },
         1, 0},
        {"away, 消息提示音 off",
         [this] {
             // Loading before updating changes the one switch and leaves the others as they were.
             NotifyUserSettings silent = runTask(settings->load());
             silent.ring = false;
             runTask(settings->update(silent));
         },
         0, 1},
        {"away, inside a do-not-disturb period",
         [this] {
             // A period whose start is its end covers the whole day, in any zone.
             NotifyUserSettings quiet = runTask(settings->load());
             quiet.dndOn = true;
             quiet.dndFromH = quiet.dndToH = 9;
             runTask(settings->update(quiet));
         },
         0, 0},
        {"in front, inside a do-not-disturb period",
         [this] {
             foreground = true;
             // From 0 to 0 is again a whole day. With the window in front a sound would normally
             // still play, so this shows that the quiet period holds it back there too.
             runTask(settings->update(NotifyUserSettings{}.copyWith({.dndOn = true, .dndFromH = 0, .dndToH = 0})));
         },
         0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Must come before `arrange`, because it resets `foreground`, `onScreen` and all the
        // stores.
        build();
        c.arrange();
        refresh({row(2, 0, QStringLiteral("早"))});
        // Drops whatever the baseline list caused, so the counts below belong to the second list
        // alone.
        sounds.clear();
        notices.clear();
        refresh({row(2, 1, QStringLiteral("在吗"))});
        EXPECT_EQ(sounds.size(), c.sounds);
        EXPECT_EQ(notices.size(), c.notices);
    }
}

// Unread goes from 0 to 3 with a new body, which would be news for any other row, so only the
// `muted` flag can be what keeps both lists of cues empty.
TEST_F(MessageAlertsTest, AMutedChatStaysSilent)
{
    ConversationSummary muted = row(2, 0, QStringLiteral("早"));
    muted.muted = true;
    refresh({muted});
    muted.unread = 3;
    muted.lastBody = QStringLiteral("群发");
    refresh({muted});
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_TRUE(notices.isEmpty());
}

} // namespace
} // namespace orvane::test
