/*
 * Runs the legacy live home against a fake server and checks the rows, the opened conversation and
 * the texts it ends up with. A test first scripts the replies, then start() builds the home from
 * the shared arguments and waits for its first load, and reload() moves the manual clock on by one
 * period to cause the next one. Timers and clock are the same ManualTime, so periodic reloads wait
 * for the test. Request counts on the server show what was asked for and what was left out. Some
 * tests build the page around the home, or the review shell, instead of using the fixture's own
 * home.
 */
#include "core/api/io_core_client.h"
#include "fake_server.h"
#include "legacy/windows_desktop_shell.h"
#include "legacy/windows_live_home.h"
#include "legacy/windows_live_home_page.h"
#include "manual_time.h"
#include "run_task.h"
#include "shot.h"
#include "ui/theme/ovix_theme.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

const QString kList = QStringLiteral("GET /api/v1/conversations");
const QString kFriends = QStringLiteral("GET /api/v1/friends");
const QString kOpen = QStringLiteral("POST /api/v1/conversations");
const QString kProfile = QStringLiteral("GET /api/v1/me/profile");

// Takes JSON objects already joined by commas, without the brackets; an empty value gives an empty
// list.
FakeReply rowsReply(const QByteArray &items) { return FakeReply::ok(R"({"items":[)" + items + "]}"); }

// Has no trailing comma, so a test can append a further row that starts with one.
const QByteArray kOv2Row = R"({"id":7,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"小二"},)"
                           R"("last":{"body":"在吗","at":"2026-03-07T10:00:00Z"},"unread":2})";

// Builds one page of friends. For ov2 alone and no more pages it gives
// {"items":[{"accid":"ov2","nickname":"Nov2"}],"has_more":false}. The accids are pasted in
// unescaped, so they must hold no quotes or backslashes; an empty next leaves the token out.
FakeReply friendsReply(const QStringList &accids, bool more, const QString &next = QString())
{
    QByteArray items;
    for (const QString &accid : accids) {
        if (!items.isEmpty())
            items += ',';
        items += R"({"accid":")" + accid.toUtf8() + R"(","nickname":"N)" + accid.toUtf8() + R"("})";
    }
    QByteArray body = R"({"items":[)" + items + R"(],"has_more":)" + (more ? "true" : "false");
    if (!next.isEmpty())
        body += R"(,"next_token":")" + next.toUtf8() + '"';
    return FakeReply::ok(body + '}');
}

// The legacy home over the loopback product server, on manual time; the list is read straight
// from the server.
class WindowsLiveHomeTest : public ::testing::Test
{
protected:
    WindowsLiveHomeTest()
    {
        // Friends and profile get default replies that a test may replace. The conversation list
        // gets none, so each test scripts it before the home starts.
        server.on(kFriends, friendsReply({}, false));
        server.on(kProfile, FakeReply::ok(R"({"accid":"ov1","nickname":"我自己"})"));
        args.core = core;
        args.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        args.timers = &time;
        args.clock = &time;
        args.isOfficial = [](const QString &) { return false; };
    }

    ~WindowsLiveHomeTest() override
    {
        // The home goes first, then the loop turns a few times, so that whatever it left queued
        // runs while the server, clock and core still exist. Members are destroyed after this
        // body.
        home.reset();
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    WindowsLiveHome &start()
    {
        home = std::make_unique<WindowsLiveHome>(args);
        home->start();
        EXPECT_TRUE(settled());
        return *home;
    }

    bool settled()
    {
        // Reads home, so it may be called only once start() has made it. The second condition
        // counts profile requests that have reached the server.
        return spinUntil([this] { return !home->busy() && server.count(kProfile) > 0; });
    }

    // One reload period, then waits for the load it started.
    void reload()
    {
        // Counted before the clock moves: the home is idle at that point, so waiting for not busy
        // alone could end at once with the old rows.
        const int lists = server.count(kList);
        time.advance(kWinLiveReloadPeriod);
        EXPECT_TRUE(spinUntil([&] { return server.count(kList) > lists && !home->busy(); }));
    }

    // Keys come in the home's own order: p: and the accid for a person, t: and the team id for a
    // team.
    QStringList keys() const
    {
        QStringList out;
        for (const WinThreadView &view : home->views())
            out.append(view.key);
        return out;
    }

    // The order matters: core is built from server and time, so both must be declared before it,
    // and home, declared last, is destroyed first.
    FakeServer server;
    ManualTime time;
    std::shared_ptr<CoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl(), time);
    WindowsLiveHomeArgs args;
    std::unique_ptr<WindowsLiveHome> home;
};

TEST_F(WindowsLiveHomeTest, NothingToListSaysSo)
{
    server.on(kList, rowsReply(""));
    WindowsLiveHome &live = start();
    EXPECT_FALSE(live.loading());
    EXPECT_TRUE(live.views().isEmpty());
    EXPECT_EQ(live.emptyText(), QStringLiteral("还没有会话"));
    EXPECT_EQ(live.ownName(), QStringLiteral("我自己"));
}

TEST_F(WindowsLiveHomeTest, AFailingFirstLoadSaysSoAndLaterFailuresKeepTheRows)
{
    // The replies are used up in order, one for each list request: a failure, one row, then a
    // failure again.
    server.on(kList, QList<FakeReply>{FakeReply::json(500, R"({"code":1,"message":"boom"})"), rowsReply(kOv2Row),
                                      FakeReply::json(500, R"({"code":1,"message":"boom"})")});
    WindowsLiveHome &live = start();
    EXPECT_FALSE(live.loading());
    EXPECT_TRUE(live.views().isEmpty());
    EXPECT_EQ(live.emptyText(), QStringLiteral("会话列表没有加载出来"));

    reload();
    EXPECT_EQ(keys(), QStringList{QStringLiteral("p:ov2")});
    // The failure text gives way to the normal one as soon as a load succeeds, and the failed
    // reload below does not bring it back.
    EXPECT_EQ(live.emptyText(), QStringLiteral("还没有会话"));

    reload();
    EXPECT_EQ(server.count(kList), 3);
    EXPECT_EQ(keys(), QStringList{QStringLiteral("p:ov2")}) << "a failed reload keeps the rows it had";
    EXPECT_EQ(live.emptyText(), QStringLiteral("还没有会话"));
}

TEST_F(WindowsLiveHomeTest, FriendsStopAfterTwentyPages)
{
    // 2,100 friends, 100 a page, every page promising more.
    server.on(kFriends, std::function<FakeReply(const RecordedRequest &)>([](const RecordedRequest &request) {
        // The first request has no token, which toInt turns into 0. Page 3 then holds f300 to
        // f399.
        const int page = request.query.queryItemValue(QStringLiteral("page_token")).toInt();
        QStringList accids;
        for (int i = 0; i < 100; ++i)
            accids.append(QStringLiteral("f%1").arg(page * 100 + i));
        // Pages 0 to 19 all promise another, so the stop after the twentieth comes from the home
        // and not from the server running out.
        return friendsReply(accids, page < 20, QString::number(page + 1));
    }));
    server.on(kList, rowsReply(kOv2Row));
    WindowsLiveHome &live = start();
    EXPECT_EQ(server.count(kFriends), 20);
    // The 1 is ov2, who has a conversation but is not among these friends; 20 pages of 100 give
    // the 2000.
    EXPECT_EQ(live.views().size(), 1 + 2000);
    EXPECT_TRUE(keys().contains(QStringLiteral("p:f1999")));
    EXPECT_FALSE(keys().contains(QStringLiteral("p:f2000")));
}

TEST_F(WindowsLiveHomeTest, AnOpenedFriendRowBecomesTheServerConversationAndOnlyItTakesLaterActivity)
{
    server.on(kList, rowsReply(kOv2Row));
    // ov2 is a friend and has a conversation too, so three rows are expected, not four.
    server.on(kFriends, friendsReply({QStringLiteral("ov2"), QStringLiteral("ov8"), QStringLiteral("ov9")}, false));
    server.on(kOpen, FakeReply::ok(R"({"id":12,"conv_type":"p2p","peer":{"accid":"ov9","nickname":"九"}})"));
    WindowsLiveHome &live = start();
    QStringList listed = keys();
    listed.sort();
    ASSERT_EQ(listed, (QStringList{"p:ov2", "p:ov8", "p:ov9"}));
    QSignalSpy rebuilt(&live, &WindowsLiveHome::openedChanged);

    runTask(live.open(QStringLiteral("p:ov9")));
    EXPECT_EQ(server.count(kOpen), 1);
    // A friend row has no server id yet, so opening it posts the accid, and the reply's id 12
    // replaces the 0.
    EXPECT_EQ(server.last().body, QByteArray(R"({"peer_accid":"ov9"})"));
    ASSERT_TRUE(live.opened().has_value());
    EXPECT_EQ(live.opened()->id, 12);
    EXPECT_EQ(live.selectedKey(), QStringLiteral("p:ov9"));
    EXPECT_GE(rebuilt.count(), 1);
    // A row that is not found comes back blank with a default id. The key check above has already
    // shown that all three are listed.
    const auto rowOf = [&](const QString &accid) {
        for (const ConversationSummary &row : live.rows())
            if (row.peer.accid == accid)
                return row;
        return ConversationSummary{};
    };
    EXPECT_EQ(rowOf(QStringLiteral("ov9")).id, 12);
    EXPECT_EQ(rowOf(QStringLiteral("ov8")).id, 0);

    // Carries no peerKey, so it can reach the ov9 row only through the id 12 that opening gave it.
    ConversationActivity activity;
    activity.conversationId = 12;
    activity.lastBody = QStringLiteral("刚刚聊过");
    activity.lastAt = time.nowMicros();
    live.onActivity(activity);
    EXPECT_EQ(rowOf(QStringLiteral("ov9")).lastBody, QStringLiteral("刚刚聊过"));
    EXPECT_NE(rowOf(QStringLiteral("ov8")).lastBody, QStringLiteral("刚刚聊过")) << "other friend rows keep theirs";
    EXPECT_EQ(rowOf(QStringLiteral("ov2")).lastBody, QStringLiteral("在吗"));
    EXPECT_EQ(rowOf(QStringLiteral("ov2")).unread, 2);

    // A team row opens without a server call.
    server.on(kList, rowsReply(kOv2Row + R"(,{"id":3,"conv_type":"team","peer":{"team_id":"41","name":"周末"}})"));
    // The team row arrives with this reload, so it has to finish before t:41 can be opened.
    reload();
    runTask(live.open(QStringLiteral("t:41")));
    // Still the one request made for ov9.
    EXPECT_EQ(server.count(kOpen), 1);
    EXPECT_EQ(live.opened()->id, 3);
}

TEST_F(WindowsLiveHomeTest, OfflineOpensRowsWithoutTheServerAndShowsTheStrip)
{
    server.on(kList, rowsReply(""));
    server.on(kFriends, friendsReply({QStringLiteral("ov9")}, false));
    // Must be set before start(), which builds the home from args.
    args.offline = true;
    WindowsLiveHome &live = start();
    runTask(live.open(QStringLiteral("p:ov9")));
    ASSERT_TRUE(live.opened().has_value());
    // Without the server the friend row is opened as it stands, still with id 0.
    EXPECT_EQ(live.opened()->id, 0);
    EXPECT_EQ(server.count(kOpen), 0);
    // Drops the fixture's home before the page makes its own from the same offline args.
    home.reset();

    WindowsLiveHomePage page(args, ovixSnowTheme());
    page.resize(1024, 620);
    page.show();
    auto *strip = page.findChild<QLabel *>(QStringLiteral("win-live-offline"));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->text(), QStringLiteral("当前离线"));
    EXPECT_TRUE(strip->isVisible());
    // Lets the page's load finish, so that the count below covers all of it.
    EXPECT_TRUE(spinUntil([&] { return !page.home().busy(); }));
    EXPECT_EQ(server.count(kOpen), 0);
}

// Both modes at the window's smallest useful size, as pictures (ORVANE_SNAPSHOT_DIR) to look at.
TEST_F(WindowsLiveHomeTest, LiveAndReviewModesFillTheWindow)
{
    server.on(kList, rowsReply(kOv2Row + R"(,{"id":3,"conv_type":"team","peer":{"team_id":"41","name":"周末爬山"},)"
                                         R"("last":{"body":"明早八点集合","at":"2026-03-07T09:05:00Z"},"unread":120})"));
    server.on(kFriends, friendsReply({QStringLiteral("ov2"), QStringLiteral("ov8"), QStringLiteral("ov9")}, false));
    {
        WindowsLiveHomePage page(args, ovixSnowTheme());
        page.resize(1024, 620);
        page.show();
        // Four views: the two conversations, plus ov8 and ov9; ov2 is already there through its
        // conversation.
        ASSERT_TRUE(spinUntil([&] { return page.home().views().size() == 4 && !page.home().busy(); }));
        EXPECT_TRUE(shotShowsContent(page, QStringLiteral("legacy_live_1024x620.png")));
        runTask(page.home().open(QStringLiteral("t:41")));
        EXPECT_EQ(page.home().selectedKey(), QStringLiteral("t:41"));
    }
    WindowsDesktopShell review(true, std::nullopt, std::nullopt, ovixSnowTheme());
    review.resize(1024, 620);
    review.show();
    spinUntil([] { return false; }, std::chrono::milliseconds(50)); // its layout settles first
    EXPECT_TRUE(shotShowsContent(review, QStringLiteral("legacy_review_1024x620.png")));
}

TEST_F(WindowsLiveHomeTest, APageDestroyedMidLoadDropsTheLateAnswers)
{
    // Both requests are held open until answerHeld, while friends still get the fixture's default
    // reply.
    server.on(kList, FakeReply::never());
    server.on(kProfile, FakeReply::never());
    {
        auto page = std::make_unique<WindowsLiveHomePage>(args, ovixSnowTheme());
        page->resize(1024, 620);
        page->show();
        // Both requests must have reached the server before the page goes, or there would be no
        // late answers to drop.
        ASSERT_TRUE(spinUntil([&] { return server.count(kList) == 1 && server.count(kProfile) == 1; }));
        EXPECT_TRUE(page->home().busy());
    }
    const int friends = server.count(kFriends); // the contacts pane's own
    // The answers land after the page is gone: nothing may touch it.
    server.answerHeld(rowsReply(kOv2Row));
    // The condition is never true, so this just runs the event loop for 300 ms, time enough for
    // the late answers to arrive. A load that carried on would show up as a further friends
    // request.
    spinUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(server.count(kFriends), friends) << "a load whose page is gone goes no further";
}

} // namespace
} // namespace orvane::test
