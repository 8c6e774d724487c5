/*
 * Fires SDK notifications by hand and checks where the notice center sends each one. Friend pushes
 * go to the friend bus, word-list pushes become refresh requests, and notices from the service's
 * own senders come out on the center's signal, with repeats dropped for two seconds. The fixture
 * records every outlet in its own list, so a test can check both what arrived and what did not.
 * One test skips the center and checks how a single content is read into a notice.
 */
#include "contacts/friend_push.h"
#include "imsdk/nim_notification_service.h"
#include "notices/notice_center.h"
#include "manual_time.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace orvane {
namespace {

// The timestamp is fixed, so two notifications with the same sender and content give the same
// notice id and count as repeats.
NimCustomNotification customNotice(const QString &content, const QString &sender = QStringLiteral("sys"))
{
    return NimCustomNotification{sender, QStringLiteral("ov1"), NimConversationType::P2p, content, 1'700'000'000'000};
}

// A center over an SDK notification service the test fires by hand, publishing to its own
// bus; what reaches the bus is kept in order.
class NoticeCenterTest : public ::testing::Test
{
protected:
    NoticeCenterTest()
    {
        // The bus is watched before the center exists, so no push can slip past the list.
        QObject::connect(&bus, &FriendPushBus::pushed, [this](const FriendPush &push) { pushes.append(push); });
        NoticeCenterDeps deps{&bus, [this](const QString &line) { logs.append(line); },
                              [this](std::optional<QString> version) {
                                  refreshes.append(version.value_or(QStringLiteral("<none>")));
                              }};
        // Sender names are compared trimmed and without regard to case, so " SYS " matches this
        // entry.
        deps.systemSenders = QSet<QString>{QStringLiteral("sys")};
        // With the manual clock the two-second repeat window moves just when a test advances it.
        deps.clock = &time;
        // The dependencies are moved in, so set every field before this call.
        center = createNoticeCenter(service, std::move(deps));
        QObject::connect(center.get(), &NoticeCenterSignals::notice,
                         [this](const NoticeEvent &event) { notices.append(event); });
    }

    void deliver(const QList<NimCustomNotification> &batch)
    {
        // The whole batch travels in one signal, as a list; its order is what the batch test
        // relies on.
        Q_EMIT service.customNotificationsReceived(batch);
        // The bus hands pushes on from a later turn of the event loop.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }
    // Wraps a single content with the default sender "sys", the one the fixture's center accepts
    // for notices.
    void deliver(const QString &content) { deliver({customNotice(content)}); }

    NimNotificationService service;
    FriendPushBus bus;
    QList<FriendPush> pushes;
    QStringList logs;
    QStringList refreshes; // the versions the word list was asked for
    QList<NoticeEvent> notices;
    test::ManualTime time;
    // Declared last and so destroyed first, while the service, the bus and the lists its callbacks
    // write to still exist.
    std::unique_ptr<SdkNoticeCenter> center;
};

TEST_F(NoticeCenterTest, WordListPushesAskForTheNamedVersion)
{
    struct Case
    {
        const char *what;
        QString content;
        QStringList asked;
    };
    // The version is trimmed and lower-cased, so "  AB12 " asks for "ab12". A missing, blank or
    // non-text version still asks, with no version named. The type has to match in full:
    // "sensitive_lexicon_old" asks for nothing.
    const std::vector<Case> cases = {
        {"a version", QStringLiteral(R"({"t":"sensitive_lexicon","version":"  AB12 "})"), {"ab12"}},
        {"no version", QStringLiteral(R"({"t":"sensitive_lexicon"})"), {"<none>"}},
        {"a blank version", QStringLiteral(R"({"t":"sensitive_lexicon","version":" "})"), {"<none>"}},
        {"a number for a version", QStringLiteral(R"({"t":"sensitive_lexicon","version":7})"), {"<none>"}},
        {"another kind", QStringLiteral(R"({"t":"sensitive_lexicon_old","version":"v1"})"), {}},
        {"plain text", QStringLiteral("sensitive_lexicon"), {}},
        {"a friend push", QStringLiteral(R"({"t":"friend_request","from_accid":"ov5"})"), {}},
    };
    for (const Case &c : cases) {
        refreshes.clear();
        deliver(c.content);
        EXPECT_EQ(refreshes, c.asked) << c.what;
    }
}

TEST_F(NoticeCenterTest, AFriendRequestReachesTheBusOnce)
{
    deliver(QStringLiteral(R"({"t":"friend_request","from_accid":" ov5 ","nickname":"小五","message":"hi","request_id":42})"));
    // An assertion that stops the test, because first() on an empty list is not allowed.
    ASSERT_EQ(pushes.size(), 1);
    // The sender's spaces are gone: " ov5 " in the content arrives as "ov5".
    EXPECT_EQ(pushes.first(), (FriendPush{QStringLiteral("friend_request"), QStringLiteral("ov5"), QStringLiteral("小五"),
                                          QStringLiteral("hi"), 42}));
    EXPECT_TRUE(logs.isEmpty());
}

TEST_F(NoticeCenterTest, OnlyFriendPushesReachTheBus)
{
    struct Case
    {
        const char *what;
        QString content;
        bool reaches;
    };
    // A push needs one of the friend types and a sender that is not blank. The last two cases turn
    // on team_id alone: with "t1" the content is a wipe and is kept from the bus, while a blank
    // team makes it no wipe, so it is read on as a friend request.
    const std::vector<Case> cases = {
        {"an acceptance", QStringLiteral(R"({"t":"friend_accepted","from_accid":"ov6"})"), true},
        {"a rejection", QStringLiteral(R"({"t":"friend_rejected","from_accid":"ov7"})"), true},
        {"plain text", QStringLiteral("系统维护 friend_request"), false},
        {"empty", QString(), false},
        {"broken JSON", QStringLiteral(R"({"t":"friend_request","from_accid":"ov5")"), false},
        {"a JSON list", QStringLiteral(R"(["friend_request"])"), false},
        {"no sender", QStringLiteral(R"({"t":"friend_request"})"), false},
        {"a blank sender", QStringLiteral(R"({"t":"friend_request","from_accid":"  "})"), false},
        {"another friend event", QStringLiteral(R"({"t":"friend_deleted","from_accid":"ov5"})"), false},
        {"an operations notice", QStringLiteral(R"({"kind":"notice","notice_id":7,"text":"friend_ 活动"})"), false},
        {"a lexicon push", QStringLiteral(R"({"t":"sensitive_lexicon","version":"v2"})"), false},
        // A wipe belongs to its own watch even when it also reads as a friend push.
        {"a wipe that looks like a push",
         QStringLiteral(R"({"kind":"memory_wipe","team_id":"t1","t":"friend_request","from_accid":"ov5"})"), false},
        {"a wipe without a team is no wipe",
         QStringLiteral(R"({"kind":"memory_wipe","team_id":" ","t":"friend_request","from_accid":"ov5"})"), true},
    };
    for (const Case &c : cases) {
        // Emptied for each case, so the count below belongs to this content alone.
        pushes.clear();
        deliver(c.content);
        EXPECT_EQ(pushes.size(), c.reaches ? 1 : 0) << c.what;
    }
    EXPECT_TRUE(logs.isEmpty()) << "malformed contents are not failures";
}

TEST_F(NoticeCenterTest, EveryPushOfABatchArrivesInOrder)
{
    // Content that is not JSON in the middle must not stop the pushes after it. The third entry
    // comes from "ov3", which is no system sender, and still arrives: the sender list limits
    // notices, not friend pushes.
    deliver({customNotice(QStringLiteral(R"({"t":"friend_request","from_accid":"ov2","request_id":2})")),
             customNotice(QStringLiteral("not json")),
             customNotice(QStringLiteral(R"({"t":"friend_accepted","from_accid":"ov3"})"), QStringLiteral("ov3")),
             customNotice(QStringLiteral(R"({"t":"friend_request","from_accid":"ov4","request_id":4})"))});
    QStringList senders;
    for (const FriendPush &push : std::as_const(pushes))
        senders.append(push.fromAccid);
    EXPECT_EQ(senders, (QStringList{QStringLiteral("ov2"), QStringLiteral("ov3"), QStringLiteral("ov4")}));
}

TEST_F(NoticeCenterTest, NothingIsRoutedAfterDispose)
{
    const QString request = QStringLiteral(R"({"t":"friend_request","from_accid":"ov5","request_id":5})");
    // Makes sure the center was listening to begin with, so that the silence after dispose means
    // something.
    ASSERT_TRUE(center->listening());
    center->dispose();
    EXPECT_FALSE(center->listening());
    deliver(request);
    EXPECT_TRUE(pushes.isEmpty());
    center->dispose(); // twice is harmless

    // A center that goes away without dispose stops as well.
    center = createNoticeCenter(service, NoticeCenterDeps{&bus});
    deliver(request);
    // The new center does deliver, so the count staying at 1 after the reset comes from its
    // destruction.
    ASSERT_EQ(pushes.size(), 1);
    center.reset();
    deliver(request);
    EXPECT_EQ(pushes.size(), 1);
}

// What one notification content makes of a notice.
TEST(NoticeEventTest, ContentsReadAsTheirNotices)
{
    struct Case
    {
        const char *what;
        QString content;
        QString title;
        QString text;
        std::optional<qint64> opsId;
        int images = 0;
    };
    // Blanks and the number 7 are dropped before the limit applies. That leaves ten texts, "a" to
    // "j", and the limit of nine cuts "j". Limiting first would have left fewer than nine.
    const QString eleven = QStringLiteral(R"({"text":"t","images":["a","  ","b","c",7,"d","e","","f","g","h","i","j"]})");
    // A title from the content is used just for an operations notice: kind "notice" with a whole,
    // non-zero number as id. 7.0 counts as 7, while 7.5, "7" and 0 leave the default title and no
    // id. Content without a text, or that is no JSON object, becomes the notice text unchanged.
    const std::vector<Case> cases = {
        {"plain text", QStringLiteral("系统维护"), QStringLiteral("系统通知"), QStringLiteral("系统维护"), {}},
        {"empty", QString(), QStringLiteral("系统通知"), QString(), {}},
        {"a JSON list", QStringLiteral("[1]"), QStringLiteral("系统通知"), QStringLiteral("[1]"), {}},
        {"no text", QStringLiteral(R"({"html":"<b>x</b>"})"), QStringLiteral("系统通知"), QStringLiteral(R"({"html":"<b>x</b>"})"), {}},
        {"an operations notice", QStringLiteral(R"({"kind":"notice","notice_id":7.0,"title":"  新版本 ","text":"t"})"),
         QStringLiteral("新版本"), QStringLiteral("t"), 7},
        {"id zero", QStringLiteral(R"({"kind":"notice","notice_id":0,"title":"x","text":"t"})"), QStringLiteral("系统通知"),
         QStringLiteral("t"), {}},
        {"a fractional id", QStringLiteral(R"({"kind":"notice","notice_id":7.5,"title":"x","text":"t"})"),
         QStringLiteral("系统通知"), QStringLiteral("t"), {}},
        {"an id as text", QStringLiteral(R"({"kind":"notice","notice_id":"7","title":"x","text":"t"})"),
         QStringLiteral("系统通知"), QStringLiteral("t"), {}},
        {"an id without the kind", QStringLiteral(R"({"notice_id":7,"title":"x","text":"t"})"), QStringLiteral("系统通知"),
         QStringLiteral("t"), {}},
        {"a blank wipe", QStringLiteral(R"({"kind":"memory_wipe","team_id":" "})"), QStringLiteral("系统通知"),
         QStringLiteral(R"({"kind":"memory_wipe","team_id":" "})"), {}},
        {"eleven pictures, two blank", eleven, QStringLiteral("系统通知"), QStringLiteral("t"), {}, 9},
    };
    for (const Case &c : cases) {
        const NoticeEvent event = customNoticeEvent(c.content, QStringLiteral("sys"), 5);
        EXPECT_EQ(event.title, c.title) << c.what;
        EXPECT_EQ(event.text, c.text) << c.what;
        EXPECT_EQ(event.opsNoticeId, c.opsId) << c.what;
        EXPECT_EQ(event.images.size(), c.images) << c.what;
        // The id joins sender, time and the raw content, so different content gives a different id
        // even where title and text read the same.
        EXPECT_EQ(event.id, QStringLiteral("custom:sys:5:") + c.content) << c.what;
    }
    EXPECT_EQ(customNoticeEvent(eleven, {}, 5).images,
              (QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i"}));
    // The html is trimmed and makes the notice rich. A value that is no text, like the 7 below, is
    // ignored and the notice stays plain.
    const NoticeEvent rich = customNoticeEvent(QStringLiteral(R"({"text":"t","html":"  <p>x</p> "})"), {}, 1);
    EXPECT_EQ(rich.html, QStringLiteral("<p>x</p>"));
    EXPECT_FALSE(rich.isPlain());
    EXPECT_TRUE(customNoticeEvent(QStringLiteral(R"({"text":"t","html":7})"), {}, 1).isPlain());

    const NoticeEvent broadcast = broadcastNoticeEvent(QStringLiteral("停机维护"), 12, QStringLiteral("sys"), 5);
    // The id is built from the broadcast's number alone; text, sender and time do not enter it.
    EXPECT_EQ(broadcast.id, QStringLiteral("broadcast:12"));
    EXPECT_EQ(broadcast.kind, NoticeKind::broadcast);
    EXPECT_EQ(broadcast.title, QStringLiteral("公告"));
    EXPECT_EQ(broadcast.text, QStringLiteral("停机维护"));
}

TEST_F(NoticeCenterTest, NoticesReachTheStreamOnceWithinTwoSeconds)
{
    const QString content = QStringLiteral(R"({"text":"维护通知"})");
    // Two copies in one batch and a third after 1 s give a single notice. At 3 s the window has
    // passed and the same content comes through again, which makes two.
    deliver({customNotice(content), customNotice(content)});
    time.advance(std::chrono::seconds(1));
    deliver(content);
    EXPECT_EQ(notices.size(), 1);
    time.advance(std::chrono::seconds(2)); // three seconds after the first
    deliver(content);
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(notices.first().text, QStringLiteral("维护通知"));

    // Emitted directly, without the extra event turns of deliver(): those are needed for the bus,
    // while the notice signal arrives at once. Both copies carry number 9, so one is dropped and
    // the total goes from two to three.
    Q_EMIT service.broadcastNotificationsReceived(
        {NimBroadcastNotification{9, QStringLiteral("sys"), QStringLiteral("停机"), 1},
         NimBroadcastNotification{9, QStringLiteral("sys"), QStringLiteral("停机"), 1}});
    ASSERT_EQ(notices.size(), 3);
    EXPECT_EQ(notices.last().id, QStringLiteral("broadcast:9"));
    EXPECT_TRUE(pushes.isEmpty());
    EXPECT_TRUE(refreshes.isEmpty());
}

TEST_F(NoticeCenterTest, OnlyTheServiceItselfPutsANoticeInFront)
{
    const QString ops = QStringLiteral(R"({"kind":"notice","notice_id":3,"title":"官方","text":"t"})");
    // The content is a complete operations notice; the sender alone keeps it out.
    deliver(QList<NimCustomNotification>{customNotice(ops, QStringLiteral("ov42"))});
    EXPECT_TRUE(notices.isEmpty()) << "a member's push is no notice";
    deliver(QList<NimCustomNotification>{customNotice(ops, QStringLiteral(" SYS "))});
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first().opsNoticeId, 3);
    // Turning away a member's push is ordinary and leaves no log line, so the count at the end
    // starts from zero.
    EXPECT_TRUE(logs.isEmpty());

    // Without a configured sender nothing passes, and the reason is logged once.
    NoticeCenterDeps closed{&bus, [this](const QString &line) { logs.append(line); }};
    // Set to an empty list on purpose: this is the state with no accepted sender.
    closed.systemSenders = QSet<QString>{};
    center = createNoticeCenter(service, std::move(closed));
    deliver(QList<NimCustomNotification>{customNotice(ops)});
    deliver(QList<NimCustomNotification>{customNotice(QStringLiteral("x"))});
    EXPECT_EQ(notices.size(), 1);
    // Two deliveries and one line: the reason is not repeated for each notification.
    EXPECT_EQ(logs.size(), 1);
}

TEST_F(NoticeCenterTest, NoStreamAfterDispose)
{
    center->dispose();
    EXPECT_TRUE(center->disposed());
    // Broadcasts and custom notifications come through separate signals, so both have to be tried
    // after dispose.
    Q_EMIT service.broadcastNotificationsReceived({NimBroadcastNotification{1, {}, QStringLiteral("x"), 1}});
    deliver(QStringLiteral("x"));
    EXPECT_TRUE(notices.isEmpty());
}

} // namespace
} // namespace orvane
