/*
 * Drives the desktop shell's state object directly, with no shell view. A test fills a
 * DskDesktopShell with inputs, hands it to make(), then calls the state's list, window and team
 * panel parts and reads back their values. Ports, clock and trace ring belong to the fixture, so a
 * test can move time past a wait or look at what the shell did to a port. Callbacks placed in the
 * inputs append to lists that the expectations read. Work tied to a shown shell (profile load,
 * drop listener, shortcuts, tray) is tested after window().start(), and changed inputs reach the
 * shell when the edited copy is passed to setInputs().
 */
#include "core/async/sleep.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/controls/dsk_widths.h"
#include "desktop/ports/dsk_drop_service.h"
#include "desktop/shell/dsk_shell_state.h"
#include "manual_time.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;

DskListEntry shellRow(const QString &key, bool team = false)
{
    DskListEntry entry;
    entry.key = key;
    entry.title = QStringLiteral("会话 ") + key;
    entry.isTeam = team;
    return entry;
}

// A shell over in-memory ports, with a clock the test moves and a count of page notices.
class ShellStateTest : public ::testing::Test
{
protected:
    // Fills in the fixture's ports when the caller sets none, so a test can inspect through
    // `ports` what the shell did. A test that wants other ports must replace them before calling
    // this. The returned reference is good until the next make(): that call builds the new state
    // first and then destroys the old one.
    DskDesktopShellState &make(DskDesktopShell inputs = {})
    {
        if (!inputs.ports)
            inputs.ports = ports;
        DskShellDeps deps;
        // The shell gets a callback on the fixture and bare pointers to the ring and the clock, so
        // those two must outlive the state.
        deps.pageChanged = [this] { ++pageNotices; };
        deps.trace = &ring;
        deps.clock = &time;
        state = std::make_unique<DskDesktopShellState>(std::move(inputs), std::move(deps));
        return *state;
    }

    // Moves time and lets the resumed work run.
    void pass(std::chrono::milliseconds by)
    {
        time.advance(by);
        QCoreApplication::processEvents();
    }

    // Builds a board with a team row "t:1" and a plain row "p:2"; nullopt means that no
    // conversation is selected. Opens and menu choices are recorded in the fixture, so a test that
    // makes several shells has to clear `opened` and `menus` itself.
    DskThreadBoard threads(std::optional<QString> selected)
    {
        DskThreadBoard board;
        board.rows = {shellRow(QStringLiteral("t:1"), true), shellRow(QStringLiteral("p:2"))};
        board.selectedKey = std::move(selected);
        board.onOpen = [this](const QString &key) { opened.append(key); };
        // A choice is stored as key, space, name, for instance "p:2 DskThreadMenu.popout", and the
        // double-click test matches on that exact text.
        board.onMenu = [this](const QString &key, DskThreadMenu choice) {
            menus.append(key + QLatin1Char(' ') + dskThreadMenuName(choice));
        };
        return board;
    }

    // Members are destroyed in reverse order, so time, ring and ports stay declared above `state`,
    // which points at the first two.
    test::ManualTime time;
    // The sink drops what it is given; tests read the trace back through ring.lines().
    BootTraceRing ring{[](const QString &) {}, time, time};
    DskPorts ports = createDskPortsFor();
    std::unique_ptr<DskDesktopShellState> state;
    int pageNotices = 0;
    QStringList opened;
    QStringList menus;
};

// The load answers after 1000 ms of manual time, so the rail can be checked both before the
// answer, with its fallback name, and after it.
TEST_F(ShellStateTest, FreshShellShowsMessagesAndKeepsTheRailNameUntilTheProfileAnswers)
{
    DskSettingsBoard settings;
    settings.loadProfile = [this]() -> QCoro::Task<ProfileInfo> {
        co_await sleepFor(time, 1000ms);
        ProfileInfo profile;
        profile.accid = QStringLiteral("a1");
        // The padding is deliberate: the nickname has to arrive trimmed, and an avatar address of
        // one space has to count as none, which the nullopt check below confirms.
        profile.nickname = QStringLiteral("  林晓 ");
        profile.avatarUrl = QStringLiteral(" ");
        co_return profile;
    };
    DskDesktopShell inputs;
    inputs.settings = settings;
    DskDesktopShellState &shell = make(inputs);
    EXPECT_EQ(shell.list().pane(), DskPane::messages);
    // At 1024 the default list width of 280 fits; at 500 the clamp has to give less. Comparing
    // with dskClampListWidth keeps the narrow figure out of this test.
    EXPECT_EQ(shell.list().listWidthIn(1024), 280);
    EXPECT_EQ(shell.list().listWidthIn(500), dskClampListWidth(280, 500));
    EXPECT_LT(shell.list().listWidthIn(500), 280);

    shell.window().start();
    // Checked before any time passes: start() itself must ask for the profile, while the name is
    // still the fallback.
    EXPECT_TRUE(shell.list().navFaceRequested());
    EXPECT_EQ(shell.list().navName(), QStringLiteral("欧"));
    pass(1000ms);
    EXPECT_EQ(shell.list().navName(), QStringLiteral("林晓"));
    EXPECT_EQ(shell.list().navAvatarUrl(), std::nullopt);
    EXPECT_TRUE(ring.lines().join(QLatin1Char('\n')).contains(QStringLiteral("shell")));
}

// Gone here means stopped: the fixture still owns the state, so navName() can be read after the
// answer was due. The late nickname must not replace the fallback.
TEST_F(ShellStateTest, ProfileArrivingAfterTheShellIsGoneChangesNothing)
{
    DskSettingsBoard settings;
    settings.loadProfile = [this]() -> QCoro::Task<ProfileInfo> {
        co_await sleepFor(time, 1000ms);
        ProfileInfo profile;
        profile.nickname = QStringLiteral("迟到");
        co_return profile;
    };
    DskDesktopShell inputs;
    inputs.settings = settings;
    DskDesktopShellState &shell = make(inputs);
    shell.window().start();
    shell.window().stop();
    pass(1000ms);
    EXPECT_EQ(shell.list().navName(), QStringLiteral("欧"));
}

// Counts notices over a run of calls, half of which ask for what is already shown. A fresh shell
// is on messages, so selecting that pane gives no notice, and contacts gives the first.
TEST_F(ShellStateTest, PageChangedOnlyOnARealPaneChange)
{
    DskDesktopShellState &shell = make();
    shell.list().selectPane(DskPane::messages);
    EXPECT_EQ(pageNotices, 0);
    shell.list().selectPane(DskPane::contacts);
    EXPECT_EQ(pageNotices, 1);
    shell.list().selectPane(DskPane::contacts);
    EXPECT_EQ(pageNotices, 1);
    // Settings and version page bring one notice apiece, however often they are asked for: the
    // count goes from 1 to 2, then to 3.
    shell.list().openSettings();
    shell.list().openSettings();
    EXPECT_EQ(pageNotices, 2);
    shell.list().openVersion();
    shell.list().openVersion();
    EXPECT_EQ(pageNotices, 3);
    EXPECT_EQ(shell.list().meSection(), QStringLiteral("about"));
    shell.list().selectPane(DskPane::me); // the me home, same pane: no notice
    EXPECT_EQ(pageNotices, 3);
    EXPECT_EQ(shell.list().meSection(), std::nullopt);
}

// The counter works by comparison with the last value the shell stored. Going from 0 to 1 opens
// the pane, 1 again does nothing, 1 to 0 is stored quietly, and the next 1 opens the pane again.
// That last step would fail if the 0 had not been stored.
TEST_F(ShellStateTest, FriendRequestCounterOpensTheNewFriendsPaneOnlyWhenItChanges)
{
    DskDesktopShell inputs;
    inputs.threads = threads(std::nullopt);
    inputs.newFriendsBuilder = [] { return new QWidget; };
    DskDesktopShellState &shell = make(inputs);

    inputs.friendRequestOpens = 1;
    shell.setInputs(inputs);
    EXPECT_EQ(shell.list().pane(), DskPane::contacts);
    EXPECT_TRUE(shell.list().showNewFriends());

    shell.list().selectPane(DskPane::messages);
    EXPECT_FALSE(shell.list().showNewFriends());
    shell.setInputs(inputs); // unchanged counter
    EXPECT_EQ(shell.list().pane(), DskPane::messages);

    inputs.friendRequestOpens = 0; // stored, not acted upon
    shell.setInputs(inputs);
    EXPECT_EQ(shell.list().pane(), DskPane::messages);
    inputs.friendRequestOpens = 1;
    shell.setInputs(inputs);
    EXPECT_EQ(shell.list().pane(), DskPane::contacts);

    inputs.newFriendsBuilder = nullptr; // nothing to show: the counter is only stored
    shell.list().selectPane(DskPane::messages);
    inputs.friendRequestOpens = 2;
    shell.setInputs(inputs);
    EXPECT_EQ(shell.list().pane(), DskPane::messages);
}

// The panel belongs to the selected conversation. Its snapshot takes 500 ms to load, which leaves
// room to close the panel while a load is still under way.
TEST_F(ShellStateTest, TeamPanelClosesWhenTheSelectionChangesAndDropsStaleLoads)
{
    DskTeamBoard teams;
    teams.loadOpened = [this]() -> QCoro::Task<DskTeamSnapshot> {
        co_await sleepFor(time, 500ms);
        DskTeamSnapshot snapshot;
        snapshot.name = QStringLiteral("产品设计组");
        co_return snapshot;
    };
    DskDesktopShell inputs;
    inputs.threads = threads(QStringLiteral("t:1"));
    inputs.teams = teams;
    DskDesktopShellState &shell = make(inputs);
    shell.window().start();

    // openTeam() returns with the load pending; the snapshot is there once the 500 ms have passed.
    shell.teamPanel().openTeam();
    EXPECT_TRUE(shell.teamPanel().loading());
    pass(500ms);
    ASSERT_TRUE(shell.teamPanel().snapshot());
    EXPECT_EQ(shell.teamPanel().snapshot()->name, QStringLiteral("产品设计组"));

    shell.setInputs(inputs); // same selection: stays
    EXPECT_TRUE(shell.teamPanel().isOpen());
    // Moving the selection from "t:1" to "p:2" must close the panel and clear the snapshot too, or
    // the old team's data would remain behind the new conversation.
    inputs.threads = threads(QStringLiteral("p:2"));
    shell.setInputs(inputs);
    EXPECT_FALSE(shell.teamPanel().isOpen());
    EXPECT_FALSE(shell.teamPanel().snapshot());

    // A load that answers after the panel was closed is dropped.
    inputs.threads = threads(QStringLiteral("t:1"));
    // The team row is selected again first, so that the panel is opened on a team.
    shell.setInputs(inputs);
    shell.teamPanel().openTeam();
    shell.teamPanel().closeTeam();
    pass(500ms);
    EXPECT_FALSE(shell.teamPanel().isOpen());
    EXPECT_FALSE(shell.teamPanel().snapshot());
}

TEST_F(ShellStateTest, SplitterStaysClampedAndTurnsBackAtOnce)
{
    DskDesktopShellState &shell = make();
    // Asking for absurd widths yields the two bounds for a 1024 window, so the test holds whatever
    // their figures are.
    const double upper = dskClampListWidth(1e9, 1024);
    const double lower = dskClampListWidth(-1e9, 1024);
    // The stored width must stop at the bound. If it kept the full 5000, the following drag of -10
    // would still lie far past the bound and the splitter would seem stuck.
    shell.list().dragSplitter(5000, 1024);
    EXPECT_EQ(shell.list().wantedListWidth(), upper);
    shell.list().dragSplitter(-10, 1024); // no slack built up past the bound
    EXPECT_EQ(shell.list().wantedListWidth(), upper - 10);
    shell.list().dragSplitter(-5000, 1024);
    EXPECT_EQ(shell.list().listWidthIn(1024), lower);
    shell.list().dragSplitter(4, 1024);
    EXPECT_EQ(shell.list().wantedListWidth(), lower + 4);
}

TEST_F(ShellStateTest, DropsWithoutPathsAreIgnored)
{
    QList<DskDrop> handed;
    DskDesktopShell inputs;
    inputs.onDrop = [&](const DskDrop &drop) { handed.append(drop); };
    DskDesktopShellState &shell = make(inputs);
    shell.window().start();
    // The signal is emitted on the port as the platform side would do it. The first drop has no
    // paths and must not reach onDrop, so one entry is expected after two signals.
    Q_EMIT ports.drops->dropped(DskDrop{});
    Q_EMIT ports.drops->dropped(DskDrop{{QStringLiteral("/tmp/a.txt")}});
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed.first().paths, QStringList{QStringLiteral("/tmp/a.txt")});

    shell.window().stop(); // the listener goes with the shell
    Q_EMIT ports.drops->dropped(DskDrop{{QStringLiteral("/tmp/b.txt")}});
    EXPECT_EQ(handed.size(), 1);
}

TEST_F(ShellStateTest, TheNextSessionsShellGetsTheDropsAfterASignOut)
{
    // The service is put into the ports before the first make(), so both sessions' shells share
    // it. The first shell's stop() must leave it able to serve the second, whose handler is the
    // one expected to get the file.
    auto drops = std::make_shared<DskPluginDropService>();
    ports.drops = drops;
    make().window().start();
    state->window().stop(); // signed out
    QList<DskDrop> handed;
    DskDesktopShell inputs;
    inputs.onDrop = [&](const DskDrop &drop) { handed.append(drop); };
    make(inputs).window().start(); // signed in again
    drops->report(DskDrop{{QStringLiteral("/tmp/a.txt")}});
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed.first().paths, QStringList{QStringLiteral("/tmp/a.txt")});
}

TEST_F(ShellStateTest, ShortcutBindingsLiveWhileTheShellIsShown)
{
    DskDesktopShellState &shell = make();
    shell.window().start();
    // Compared with the table's size, so a new shortcut needs no change here.
    EXPECT_EQ(ports.shortcuts->bindings.size(), dskShortcutBindings().size());
    shell.window().stop();
    EXPECT_TRUE(ports.shortcuts->bindings.isEmpty());
}

TEST_F(ShellStateTest, ChromeStartsAfterTheFirstFrameOnlyWhileShown)
{
    DskDesktopShellState &shell = make();
    shell.window().start();
    // afterFirstFrame() is a task, and runTask drives it before the expectations look at the
    // trace, the window port and the single-instance port.
    test::runTask(shell.window().afterFirstFrame());
    EXPECT_TRUE(ring.lines().join(QLatin1Char('\n')).contains(QStringLiteral("shell-frame")));
    EXPECT_TRUE(ports.window->callLog().contains(QStringLiteral("attach")));
    EXPECT_TRUE(ports.singleInstance->held());

    // Fresh ports give an empty call log; the old one already holds "attach" and would spoil the
    // check that a stopped shell makes no window calls.
    ports = createDskPortsFor();
    DskDesktopShellState &gone = make();
    gone.window().start();
    gone.window().stop();
    test::runTask(gone.window().afterFirstFrame());
    EXPECT_TRUE(ports.window->callLog().isEmpty());
}

TEST_F(ShellStateTest, TrayActionsReachTheWindowPort)
{
    struct Case
    {
        DskTrayAction action;
        QString lastWindowCall;
    };
    const QList<Case> cases = {
        {DskTrayAction::openMain, QStringLiteral("open")},
        {DskTrayAction::newChat, QStringLiteral("chat")},
        {DskTrayAction::quit, QStringLiteral("quit")},
    };
    for (const Case &c : cases) {
        // New ports for each case, so the last logged call cannot come from an earlier action.
        ports = createDskPortsFor();
        DskDesktopShellState &shell = make();
        shell.window().start();
        Q_EMIT ports.tray->actionRaised(c.action);
        ASSERT_FALSE(ports.window->callLog().isEmpty());
        EXPECT_TRUE(ports.window->callLog().last().contains(c.lastWindowCall)) << ports.window->callLog().join(' ').toStdString();
        shell.window().stop();
    }
}

// The limit is exclusive: a second tap after 499 ms pops the row out, one after exactly 500 ms
// does not. Taps on two different rows are not a double click, even 100 ms apart.
TEST_F(ShellStateTest, DoubleClickWithinHalfASecondPopsTheRowOut)
{
    struct Case
    {
        std::chrono::milliseconds gap;
        bool sameRow;
        bool popsOut;
    };
    const QList<Case> cases = {{499ms, true, true}, {500ms, true, false}, {100ms, false, false}};
    for (const Case &c : cases) {
        menus.clear();
        opened.clear();
        DskDesktopShell inputs;
        inputs.threads = threads(std::nullopt);
        // A new shell per case, so the previous case's last tap cannot pair with this one's first.
        DskDesktopShellState &shell = make(inputs);
        shell.list().tapRow(shellRow(QStringLiteral("p:2")));
        pass(c.gap);
        shell.list().tapRow(shellRow(c.sameRow ? QStringLiteral("p:2") : QStringLiteral("t:1")));
        // Both keys are looked for, so popping out the wrong row is noticed too.
        EXPECT_EQ(menus.contains(QStringLiteral("p:2 DskThreadMenu.popout")) ||
                      menus.contains(QStringLiteral("t:1 DskThreadMenu.popout")),
                  c.popsOut)
            << c.gap.count();
        // In a double click the first tap opens the row and the second pops it out without opening
        // again, hence one open; two separate taps open twice.
        EXPECT_EQ(opened.size(), c.popsOut ? 1 : 2);
    }
}

// With no thread board given, the shell shows rows of its own catalog and has to keep selection
// and mute marks itself.
TEST_F(ShellStateTest, PreviewShellKeepsSelectionAndMuteMarksToItself)
{
    DskDesktopShellState &shell = make();
    const DskListEntry first = shell.list().catalog().first();
    shell.list().tapRow(first);
    EXPECT_EQ(shell.list().highlightId(), first.key);
    ASSERT_TRUE(shell.list().selected());
    EXPECT_FALSE(shell.list().rowMenuAvailable());
    // toggleMute() names no row and works on the selected one, so the tap above has to come first.
    shell.list().toggleMute();
    EXPECT_TRUE(shell.list().rowMuted(first));
    shell.list().toggleMute();
    EXPECT_FALSE(shell.list().rowMuted(first));
}

} // namespace
} // namespace orvane
