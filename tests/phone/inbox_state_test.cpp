#include "inbox_state_fixture.h"

#include "core/base/brand.h"
#include "phone/inbox/inbox_model.h"
#include "phone/inbox/inbox_page.h"
#include "ui/prefs/skin_controller.h"
#include "ui/theme/ovix_theme.h"

#include "shot.h"
#include "shot_font.h"

#include <QAbstractButton>
#include <QTest>

#include "im/read/nim_read_port.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_standin/standin_nim_sdk.h"

namespace orvane::test {
namespace {

const QString kDeleteRoute = QStringLiteral("DELETE /api/v1/conversations/%1");

// At most one reload runs: forced ones that arrive meanwhile fold into exactly one more,
// unforced ones are dropped.
TEST_F(InboxStateTest, ReloadsArrivingDuringAReloadFoldIntoAtMostOneMore)
{
    struct Case
    {
        int forced;
        int unforced;
        int more;
    };
    for (const Case &c : {Case{3, 0, 1}, Case{0, 3, 0}, Case{1, 2, 1}}) {
        SCOPED_TRACE(testing::Message() << c.forced << " forced, " << c.unforced << " unforced");
        server.on(kListRoute, listOf({rowJson(1, "ov2", 1)}));
        makeState();
        ASSERT_TRUE(spinUntil([&] { return !state->loading() && !state->reloading(); }));
        const int before = server.count(kListRoute);

        server.on(kListRoute, FakeReply::never());
        state->reload();
        ASSERT_TRUE(spinUntil([&] { return server.count(kListRoute) == before + 1; }));
        for (int i = 0; i < c.forced; ++i)
            reads->noteSync(); // the read model's refresh signal forces a reload
        for (int i = 0; i < c.unforced; ++i)
            state->reload();
        server.on(kListRoute, listOf({rowJson(1, "ov2", 1)}));
        server.answerHeld(listOf({rowJson(1, "ov2", 1)}));
        ASSERT_TRUE(spinUntil([&] { return !state->reloading(); }));
        spinUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_EQ(server.count(kListRoute), before + 1 + c.more);
        state.reset();
    }
}

// The IM service still starting with no local rows: the placeholder stays, no error shows
// and the poll keeps asking until the rows come.
TEST_F(InboxStateTest, StartupPendingKeepsThePlaceholderAndThePollRunning)
{
    auto service = std::make_shared<ImServiceSide>(QStringLiteral("app-key-test"), time, permissiveServiceRules());
    StandInNimSdk sdk(service, time); // never initialised: every IM read is "not ready"
    NimReadPortDeps deps;
    deps.sdk = &sdk;
    deps.clock = &time;
    deps.timers = &time;
    deps.purgeSchedule = &purges;
    deps.exitLog = &exitLog;
    runTask(sources.setRuntime(OvixDataSource::Auto));
    ChatReadProviderOptions options;
    options.clock = &time;
    options.timers = &time;
    reads = std::make_unique<ChatReadProvider>(core, createNimReadPort(deps), &sources, options);
    args.reads = reads.get();
    server.on(kListRoute, listOf({rowJson(1, "ov2", 2)}));
    makeState();

    ASSERT_TRUE(spinUntil([&] { return !state->reloading(); }));
    EXPECT_TRUE(state->loading());
    EXPECT_FALSE(state->error());
    EXPECT_TRUE(state->pollRunning());
    EXPECT_EQ(server.count(kListRoute), 0) << "the product server waits for the IM service's grace";

    // Past the start-up grace the next poll reads the product server's list.
    for (int i = 0; i < 4 && state->loading(); ++i) {
        time.advance(std::chrono::seconds(4));
        spinUntil([&] { return !state->reloading() && !state->loading(); }, std::chrono::seconds(2));
    }
    EXPECT_FALSE(state->loading());
    EXPECT_FALSE(state->error());
    EXPECT_EQ(shownIds(), QList<qint64>{1});
    state.reset();
}

// A 401 signs out unless the session was replaced by another sign-in; neither shows an error.
TEST_F(InboxStateTest, UnauthorizedReloadSignsOutUnlessTheSessionWasReplaced)
{
    struct Case
    {
        QByteArray body;
        int signOuts;
    };
    for (const Case &c : {Case{R"({"code":"UNAUTHORIZED","message":"expired"})", 1},
                          Case{R"({"code":"SESSION_REPLACED","message":"replaced"})", 0}}) {
        SCOPED_TRACE(c.body.toStdString());
        signOuts = 0;
        server.on(kListRoute, FakeReply::json(401, c.body));
        makeState();
        ASSERT_TRUE(spinUntil([&] { return server.count(kListRoute) > 0 && !state->reloading(); }));
        EXPECT_EQ(signOuts, c.signOuts);
        EXPECT_FALSE(state->error());
        state.reset();
    }
}

// A failed reload shows its text only while there are no rows; with rows it changes nothing.
TEST_F(InboxStateTest, FailedReloadShowsItsErrorOnlyOverAnEmptyList)
{
    server.on(kListRoute, FakeReply::json(500, R"({"code":"BUSY","message":"服务器忙"})"));
    makeState();
    ASSERT_TRUE(spinUntil([&] { return !state->loading(); }));
    ASSERT_TRUE(state->error());
    EXPECT_EQ(signOuts, 0);

    server.on(kListRoute, listOf({rowJson(1, "ov2", 1)}));
    runTask(state->reload()); // what "重试" does
    EXPECT_FALSE(state->error());
    EXPECT_EQ(shownIds(), QList<qint64>{1});

    server.on(kListRoute, FakeReply::json(500, R"({"code":"BUSY","message":"服务器忙"})"));
    runTask(state->reload());
    EXPECT_FALSE(state->error());
    EXPECT_EQ(shownIds(), QList<qint64>{1});
}

// A delete the server refuses puts the row back where it was in the table's rows, or at the
// end when the list got shorter meanwhile, and says so.
TEST_F(InboxStateTest, RefusedDeletePutsTheRowBackAtItsPlace)
{
    struct Case
    {
        qint64 deleted;
        bool shrinks; // the list loses a row while the delete waits
        QList<qint64> after;
    };
    const QList<QByteArray> three{rowJson(1, "ov2", 0, 30), rowJson(2, "ov3", 0, 20), rowJson(3, "ov4", 0, 10)};
    for (const Case &c : {Case{2, false, {1, 2, 3}}, Case{3, true, {1, 3}}}) {
        SCOPED_TRACE(c.deleted);
        snacks.clear();
        server.on(kListRoute, listOf(three));
        makeState();
        ASSERT_TRUE(spinUntil([&] { return shownIds().size() == 3; }));
        server.on(kDeleteRoute.arg(c.deleted), FakeReply::never());

        Started<void> deleting(state->deleteConversation(*state->rows().at(int(c.deleted - 1))));
        EXPECT_FALSE(shownIds().contains(c.deleted)) << "the row leaves at once";
        ASSERT_TRUE(spinUntil([&] { return server.count(kDeleteRoute.arg(c.deleted)) == 1; }));
        if (c.shrinks) {
            server.on(kListRoute, listOf({three[0], three[2]}));
            runTask(state->reload(true));
            EXPECT_EQ(shownIds(), QList<qint64>{1}) << "a row being deleted stays off while the server lists it";
        }
        server.answerHeld(FakeReply::json(500, R"({"code":"BUSY","message":"busy"})"));
        ASSERT_TRUE(deleting.waitDone());

        QList<qint64> ids;
        for (const ConversationRow &row : state->rows())
            ids.append(row->id);
        EXPECT_EQ(ids, c.after);
        EXPECT_TRUE(shownIds().contains(c.deleted));
        EXPECT_EQ(snacks, QStringList{QStringLiteral("删除失败，已恢复该聊天")});
        state.reset();
    }
}

// A deleted row stays off the list while a sync shot still lists it and comes back only
// as a new conversation after a shot without it.
TEST_F(InboxStateTest, DeletedRowStaysAwayUntilAShotWithoutIt)
{
    args.offline = true;
    server.on(kListRoute, listOf({rowJson(1, "ov2", 0, 30), rowJson(2, "ov3", 0, 20)}));
    server.on(kDeleteRoute.arg(2), FakeReply::ok());
    makeState();
    ASSERT_TRUE(spinUntil([&] { return shownIds().size() == 2; }));

    sheetChoice = QStringLiteral("delete");
    runTask(state->showActions(*state->rows().at(1)));
    EXPECT_EQ(confirmBodies, QStringList{QStringLiteral("将先从本机移除，联网后同步从云端删除")});
    EXPECT_EQ(snacks.value(0), QStringLiteral("已删除"));
    EXPECT_EQ(shownIds(), QList<qint64>{1}) << "the server still lists it";
    runTask(state->reload(true));
    EXPECT_EQ(shownIds(), QList<qint64>{1});

    server.on(kListRoute, listOf({rowJson(1, "ov2", 0, 30)}));
    runTask(state->reload(true));
    server.on(kListRoute, listOf({rowJson(1, "ov2", 0, 30), rowJson(2, "ov3", 1, 40)}));
    runTask(state->reload(true));
    EXPECT_EQ(shownIds(), (QList<qint64>{2, 1})) << "a new message brings it back once the delete settled";
}

// Team rows wait for a table that can tell joined teams from left ones, or for 15 s.
TEST_F(InboxStateTest, TeamRowsWaitForATeamBasisOrFifteenSeconds)
{
    server.on(kListRoute, listOf({rowJson(1, "ov2", 0, 30), rowJson(5, QStringLiteral("周末"), 0, 40, "t5")}));
    makeState();
    ASSERT_TRUE(spinUntil([&] { return !state->loading(); }));
    EXPECT_EQ(shownIds(), QList<qint64>{1});
    EXPECT_FALSE(state->teamGateOpen());

    time.advance(std::chrono::milliseconds(14'999));
    EXPECT_FALSE(state->teamGateOpen());
    time.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(state->teamGateOpen());
    EXPECT_EQ(shownIds(), (QList<qint64>{5, 1}));
}

// The first painted change never sounds; afterwards a row whose unread grows sounds once,
// and a muted one asks the sound service as muted.
TEST_F(InboxStateTest, FirstPaintIsSilentAndGrowingUnreadSoundsOnce)
{
    server.on(kListRoute, listOf({rowJson(1, "ov2", 2, 30), rowJson(2, "ov3", 0, 20)}));
    makeState();
    ASSERT_TRUE(spinUntil([&] { return shownIds().size() == 2; }));
    EXPECT_EQ(sounds.asks + sounds.mutedAsks, 0);

    server.on(kListRoute, listOf({rowJson(1, "ov2", 3, 31), rowJson(2, "ov3", 0, 20)}));
    runTask(state->reload(true));
    ASSERT_TRUE(spinUntil([&] { return sounds.asks == 1; }));

    // Nothing new: no sound.
    runTask(state->reload(true));
    spinUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(sounds.asks, 1);
}

// The list's sound asks the notification switches first: none with "通知响铃" off, none inside
// a do-not-disturb period, and it rings again once both allow it.
TEST_F(InboxStateTest, TheNotificationSwitchesHoldTheMessageSoundBack)
{
    server.on(kListRoute, listOf({rowJson(1, "ov2", 1, 30)}));
    makeState();
    ASSERT_TRUE(spinUntil([&] { return shownIds().size() == 1; }));
    struct Case
    {
        const char *what;
        NotifyUserSettings::Changes switches;
        int sounds;
    };
    int unread = 1;
    // A period whose start is its end covers the whole day, in any zone.
    for (const Case &c : {Case{"ring off", {.ring = false}, 0},
                          Case{"do not disturb", {.dndOn = true, .dndFromH = 5, .dndToH = 5}, 0},
                          Case{"details off", {.showDetail = false}, 1}, Case{"all on", {}, 1}}) {
        SCOPED_TRACE(c.what);
        runTask(notify.update(NotifyUserSettings{}.copyWith(c.switches)));
        sounds.asks = 0;
        ++unread;
        server.on(kListRoute, listOf({rowJson(1, "ov2", unread, 30 + unread)}));
        runTask(state->reload(true));
        spinUntil([&] { return sounds.asks > 0; }, std::chrono::milliseconds(c.sounds ? 5000 : 100));
        EXPECT_EQ(sounds.asks, c.sounds);
    }
}

// Leaving the chat page clears the row's unread at once, and it stays cleared while the
// server still counts the old messages; a newer message counts again.
TEST_F(InboxStateTest, LeavingAChatClearsItsUnreadAgainstSlowerSources)
{
    args.offline = true; // the row opens as it is, without asking the server
    server.on(kListRoute, listOf({rowJson(1, "ov2", 3, 30), rowJson(2, "ov3", 1, 20)}));
    makeState();
    ASSERT_TRUE(spinUntil([&] { return shownIds().size() == 2; }));
    splits.clear();

    runTask(state->open(*state->rows().at(0)));
    EXPECT_EQ(opened, QList<qint64>{1});
    EXPECT_EQ(state->rows().at(0)->unread, 0);
    ASSERT_FALSE(splits.isEmpty());
    EXPECT_EQ(splits.last(), std::make_pair(1, 0)) << "the shell's badge follows at once";

    for (int i = 0; i < 3; ++i)
        runTask(state->reload(true)); // the server still says 3
    EXPECT_EQ(state->rows().at(0)->unread, 0);
    EXPECT_EQ(state->unmutedUnread(), 1);

    server.on(kListRoute, listOf({rowJson(1, "ov2", 4, 40), rowJson(2, "ov3", 1, 20)}));
    runTask(state->reload(true));
    EXPECT_EQ(state->rows().at(0)->unread, 4) << "a message newer than the clear counts";
}

// The pages that load end mid-way: answers that land after the list is gone touch nothing.
TEST_F(InboxStateTest, EndsWhileItsFirstReloadWaits)
{
    server.on(kListRoute, FakeReply::never());
    makeState();
    ASSERT_TRUE(spinUntil([&] { return server.count(kListRoute) == 1; }));
    state.reset();
    server.answerHeld(listOf({rowJson(1, "ov2", 2)}));
    spinUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(splits.isEmpty());
    EXPECT_EQ(signOuts, 0);
}

// The error body's "重试" takes a press and reloads; the rows replace the error.
TEST_F(InboxStateTest, RetryButtonReloadsAfterAFailure)
{
    server.on(kListRoute, FakeReply::json(500, R"({"code":"BUSY","message":"服务器忙"})"));
    makeState(false);
    InboxPage page(std::move(state), ovixThemeFor(SkinThemeMode::light, false, false));
    page.resize(420, 800);
    page.show();
    ASSERT_TRUE(spinUntil([&] { return page.bodyKey() == QLatin1String("inboxError"); }));
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(page, QStringLiteral("phone-inbox-error.png")));
    }
    auto *retry = page.findChild<QAbstractButton *>(QStringLiteral("inboxRetry"));
    ASSERT_TRUE(retry);
    EXPECT_TRUE(retry->isEnabled());
    server.on(kListRoute, listOf({rowJson(1, "ov2", 2)}));
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return page.bodyKey() == QLatin1String("inboxPullRefresh"); }));
    EXPECT_EQ(page.model().rowCount(), 1);
    EXPECT_EQ(page.title(), Brand::current().displayName + QStringLiteral(" (2)"));
}

// The page itself goes while its first reload waits (the window closes during start-up).
TEST_F(InboxStateTest, PageDestroyedWhileLoading)
{
    server.on(kListRoute, FakeReply::never());
    makeState(false);
    auto page = std::make_unique<InboxPage>(std::move(state), ovixThemeFor(SkinThemeMode::light, false, false));
    page->resize(420, 800);
    page->show(); // starts the list
    ASSERT_TRUE(spinUntil([&] { return server.count(kListRoute) == 1; }));
    EXPECT_EQ(page->bodyKey(), QStringLiteral("inboxSkeleton"));
    page.reset();
    server.answerHeld(listOf({rowJson(1, "ov2", 2)}));
    spinUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(splits.isEmpty());
}

} // namespace
} // namespace orvane::test
