/*
 * Drives the phone shell from outside through swipes, button clicks and its query methods. The
 * pager test checks the offset arithmetic alone, with no widgets. The other two build a real shell
 * from the fixture's args and stores, show it, and then compare face, busy flag and banner with a
 * table of cases. Each pass builds its own shell inside the loop, so it is gone before the fixture
 * objects it points to.
 */
#include "inbox_state_fixture.h"

#include "im/stores/team_exit_store.h"
#include "phone/inbox/inbox_page.h"
#include "phone/shell/home_shell.h"
#include "ui/prefs/skin_controller.h"

#include <QAbstractButton>

namespace orvane::test {
namespace {

TEST(HomeShellRules, PagerDrawsTheLeavingAndTheIncomingFaceSideBySide)
{
    // The leaving face sits at minus direction times progress times width, and the incoming one a
    // full width behind it in the swipe direction.
    EXPECT_EQ(shellPagerOffsets(0, 1, 420), (ShellPagerOffsets{0, 420}));
    EXPECT_EQ(shellPagerOffsets(0.5, 1, 420), (ShellPagerOffsets{-210, 210}));
    EXPECT_EQ(shellPagerOffsets(1, 1, 420), (ShellPagerOffsets{-420, 0}));
    // Direction -1 mirrors the slide: a quarter of 400 moves the leaving face to 100, and the
    // incoming one stands at 100 - 400 = -300.
    EXPECT_EQ(shellPagerOffsets(0.25, -1, 400), (ShellPagerOffsets{100, -300}));
    EXPECT_EQ(shellPagerOffsets(1.5, -1, 400), (ShellPagerOffsets{400, 0})) << "progress stops at 1";
}

// While a swipe slides, face changes wait; with reduced motion a swipe is a cut and the next
// one works at once.
TEST_F(InboxStateTest, ShellFaceChangesWaitForARunningSwipe)
{
    for (const bool motion : {true, false}) {
        SCOPED_TRACE(motion);
        server.on(kListRoute, listOf({rowJson(1, "ov2", 1)}));
        HomeShellArgs shellArgs;
        shellArgs.inbox = args;
        shellArgs.services.monotonic = &time;
        shellArgs.services.timers = &time;
        shellArgs.services.exitLog = &exitLog;
        shellArgs.services.names = &names;
        shellArgs.services.purges = &purges;
        shellArgs.services.alerts = &alerts;
        shellArgs.teamExitStore = createTeamExitStore(storage);
        // Read as "do slides play": false stands for reduced motion.
        shellArgs.motionPlays = [motion] { return motion; };
        HomeShell shell(std::move(shellArgs), ovixThemeFor(SkinThemeMode::light, false, false));
        shell.resize(420, 800);
        shell.show();
        ASSERT_TRUE(spinUntil([&] { return shell.inbox()->bodyKey() == QLatin1String("inboxPullRefresh"); }));

        shell.swipeBy(-1);
        EXPECT_EQ(shell.face(), ShellFace::hiddenChats);
        // face() names the destination as soon as the swipe starts, so busy() is what tells a
        // running slide from a finished one.
        EXPECT_EQ(shell.busy(), motion);
        // Asked in mid-slide this leaves the face alone; without motion nothing is running and it
        // lands at once.
        shell.leaveHidden();
        EXPECT_EQ(shell.face(), motion ? ShellFace::hiddenChats : ShellFace::chats);
        ASSERT_TRUE(spinUntil([&] { return !shell.busy(); }, std::chrono::seconds(2)));
        if (motion) {
            shell.leaveHidden();
            EXPECT_EQ(shell.face(), ShellFace::chats) << "after the slide the swipe back works";
        }
    }
}

// The red offline bar shows while the account runs offline until the user closes it; closing
// tells the home so the bar stays closed when the shell is built again.
TEST_F(InboxStateTest, ShellShowsTheOfflineBannerUntilClosed)
{
    struct Case
    {
        bool offline, closed, shown;
    };
    for (const Case c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        // Message writes a bool as a word, so the first case is traced as "truefalse".
        SCOPED_TRACE(testing::Message() << c.offline << c.closed);
        server.on(kListRoute, listOf({}));
        HomeShellArgs shellArgs;
        shellArgs.inbox = args;
        shellArgs.inbox.offline = c.offline;
        shellArgs.services.monotonic = &time;
        shellArgs.services.timers = &time;
        shellArgs.services.exitLog = &exitLog;
        shellArgs.services.names = &names;
        shellArgs.services.purges = &purges;
        shellArgs.services.alerts = &alerts;
        shellArgs.teamExitStore = createTeamExitStore(storage);
        shellArgs.offlineBannerClosed = c.closed;
        int closes = 0;
        shellArgs.onCloseOfflineBanner = [&closes] { ++closes; };
        HomeShell shell(std::move(shellArgs), ovixThemeFor(SkinThemeMode::light, false, false));
        shell.resize(420, 800);
        // isVisible() is true only when the parents are shown too, so the shell must be shown
        // before the banner is checked.
        shell.show();
        auto *banner = shell.findChild<QWidget *>(QStringLiteral("offlineModeBanner"));
        // The banner exists in all three cases; only its visibility differs.
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->isVisible(), c.shown);
        if (!c.shown)
            continue;
        auto *close = banner->findChild<QAbstractButton *>(QStringLiteral("offlineModeBannerClose"));
        ASSERT_NE(close, nullptr);
        close->click();
        EXPECT_FALSE(banner->isVisible());
        EXPECT_EQ(closes, 1);
    }
}

} // namespace
} // namespace orvane::test
