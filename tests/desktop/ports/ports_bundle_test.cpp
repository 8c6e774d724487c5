/*
 * Checks the desktop's ports as a bundle: the in-memory window and instance ports, how
 * createDskPorts shares a bundle through a DskPortHold, and the order in which bootDesktopChrome
 * starts window, instance and tray. The variable ORVANE_TEST_HARNESS picks the branch, so tests
 * that depend on it set or unset it before they create ports. Results are read mainly from the
 * ports' call logs, which keep the calls in order.
 */
#include "desktop/boot/boot_trace.h"
#include "desktop/ports/dsk_ports.h"
#include "ui/window/app_layout.h"
#include "desktop/notify/dsk_notification_service.h"
#include "manual_time.h"
#include "run_task.h"
#include "scoped_env.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

const QString kPortsChatId = QStringLiteral("chat:p:alice");

TEST(DskPortsTest, InMemoryWindowLogsOpenFocusCloseAndClosesOnlyItsChildren)
{
    // A first open of an id logs "open"; a second logs "focus" and adds no child. An open without
    // an id stands for the main window, which logs "open" both times and is not listed among the
    // children.
    DskNoopWindowService window;
    test::runTask(window.open(kPortsChatId, QStringLiteral("Alice")));
    test::runTask(window.open(kPortsChatId));
    test::runTask(window.open());
    test::runTask(window.open());
    test::runTask(window.open(QStringLiteral("chat:t:42")));
    test::runTask(window.open(QStringLiteral("chat:n:9")));
    test::runTask(window.close(QStringLiteral("chat:t:42")));
    EXPECT_EQ(window.openChildren(), (QStringList{kPortsChatId, QStringLiteral("chat:n:9")}));

    // The two children still open are closed in the order they were opened, and the main window
    // gets no close line.
    test::runTask(window.closeChildren());
    EXPECT_TRUE(window.openChildren().isEmpty());
    EXPECT_EQ(window.callLog(),
              (QStringList{QStringLiteral("open:chat:p:alice"), QStringLiteral("focus:chat:p:alice"),
                           QStringLiteral("open:main"), QStringLiteral("open:main"), QStringLiteral("open:chat:t:42"),
                           QStringLiteral("open:chat:n:9"), QStringLiteral("close:chat:t:42"),
                           QStringLiteral("close:chat:p:alice"), QStringLiteral("close:chat:n:9")}));
}

TEST(DskPortsTest, RememberRaisesTheFrameToTheMinimumAtTheSamePosition)
{
    DskNoopWindowService window;
    EXPECT_FALSE(window.recall());
    // The frame of 800 by 500 comes back as 1024 by 620, with 30 and 40 kept as its position.
    test::runTask(window.remember({30, 40, 800, 500}));
    EXPECT_EQ(window.recall(), (DskWindowFrame{30, 40, 1024, 620}));
    EXPECT_EQ(window.callLog(), QStringList{QStringLiteral("remember:main")});
}

TEST(DskPortsTest, SingleInstanceFlagIsTakenOncePerEngine)
{
    DskNoopSingleInstance instance;
    EXPECT_TRUE(test::runTask(instance.acquire()));
    EXPECT_FALSE(test::runTask(instance.acquire()));
    EXPECT_FALSE(test::runTask(instance.acquire()));
    // Refused attempts are logged as well.
    EXPECT_EQ(instance.callLog().size(), 3);
}

TEST(DskPortsTest, DesktopHostSharesOneLiveBundleAndTheHarnessGetsFreshOnes)
{
    // One hold serves both halves of the test. Under the harness it must stay empty, or the second
    // half would be handed a bundle left over from the first.
    DskPortHold hold;
    {
        test::ScopedEnv harness("ORVANE_TEST_HARNESS", QByteArray("true"));
        const DskPorts first = createDskPorts({}, hold);
        const DskPorts second = createDskPorts({}, hold);
        EXPECT_NE(first.window, second.window);
        EXPECT_FALSE(hold.current());
    }
    // With the variable unset, the first call fills the hold and the second gets the same ports
    // back.
    test::ScopedEnv host("ORVANE_TEST_HARNESS", std::nullopt);
    const DskPorts first = createDskPorts({}, hold);
    const DskPorts second = createDskPorts({}, hold);
    EXPECT_EQ(first.window, second.window);
    EXPECT_EQ(first.tray, second.tray);
}

// The phone layout drives no window chrome, yet its notifications are the engine's one service,
// kept with the bundle so that a click on one finds its way back.
TEST(DskPortsTest, ThePhoneLayoutKeepsOneNotificationServiceWithItsClick)
{
    test::ScopedEnv host("ORVANE_TEST_HARNESS", std::nullopt);
    // The layout stays fixed after this call, so it is reset below before the first assertion; a
    // failed ASSERT returns early and would otherwise leave the phone layout to later tests.
    fixCommandLineLayout(AppLayout::Phone);
    DskPortHold hold;
    DskLivePortDeps deps;
    // The handler does nothing: the test asks only whether the service has a route for clicks, not
    // what a click does.
    deps.noticeClicked = [](const QVariantMap &) {};
    const DskPorts first = createDskPorts(deps, hold);
    const DskPorts second = createDskPorts(deps, hold);
    fixCommandLineLayout(std::nullopt);
    EXPECT_EQ(first.notifications, second.notifications);
    auto *service = dynamic_cast<DskDesktopNotificationService *>(first.notifications.get());
    ASSERT_NE(service, nullptr);
    EXPECT_NE(service->clicks(), nullptr) << "a click on a phone notification reaches the program";
}

// Members are built from top to bottom, which matters here: both variables are set before
// createDskPortsFor runs, and time exists before the ring takes it. They are destroyed in reverse,
// so the environment is restored last.
class DskChromeBootTest : public ::testing::Test
{
protected:
    test::ScopedEnv trace{"ORVANE_BOOT_TRACE", std::nullopt};
    test::ScopedEnv harness{"ORVANE_TEST_HARNESS", QByteArray("true")};
    test::ManualTime time;
    BootTraceRing ring{[](const QString &) {}, time, time};
    DskPorts ports = createDskPortsFor();
};

TEST_F(DskChromeBootTest, StartsWindowInstanceAndTrayEvenWhenTheFlagIsTaken)
{
    // Boot's own attempt will now be refused, and it must still go on to the tray.
    test::runTask(ports.singleInstance->acquire()); // a second screen: the flag is gone
    test::runTask(bootDesktopChrome(ports, [] { return true; }, &ring));
    QStringList stages;
    // Keeps the second and third words of a trace line, the stage and its step, and drops the
    // rest.
    for (const QString &line : ring.lines())
        stages << line.section(u' ', 1, 2);
    EXPECT_EQ(stages, (QStringList{QStringLiteral("window take"), QStringLiteral("window ok"),
                                   QStringLiteral("instance take"), QStringLiteral("instance ok"),
                                   QStringLiteral("tray take"), QStringLiteral("tray ok")}));
    EXPECT_EQ(ports.window->callLog(), QStringList{QStringLiteral("attach")});
    EXPECT_EQ(ports.tray->callLog(), QStringList{QStringLiteral("start")});
}

TEST_F(DskChromeBootTest, StopsAtTheNextCheckOnceTheScreenIsGone)
{
    int checks = 0;
    // The check answers true once and false from then on, so the window is attached while instance
    // and tray are left alone.
    test::runTask(bootDesktopChrome(ports, [&checks] { return ++checks == 1; }, &ring));
    EXPECT_EQ(ports.window->callLog(), QStringList{QStringLiteral("attach")});
    EXPECT_TRUE(ports.singleInstance->callLog().isEmpty());
    EXPECT_TRUE(ports.tray->callLog().isEmpty());
}

TEST(DskPortsTest, ChatWindowsCloseBeforeSignOutOnlyForTheV2Shell)
{
    test::ScopedEnv host("ORVANE_TEST_HARNESS", std::nullopt);
    const DskPorts ports = createDskPortsFor();
    test::runTask(ports.window->open(kPortsChatId));

    // The legacy shell leaves the chat window open, which proves that the later close is due to
    // the shell kind.
    test::runTask(dskCloseChatWindows(parseDskShell(QStringLiteral("legacy")), ports));
    EXPECT_EQ(ports.window->openChildren(), QStringList{kPortsChatId});
    // Without ports there is nothing to close, and the call must simply finish.
    test::runTask(dskCloseChatWindows(DskShellKind::V2, std::nullopt));
    // Spaces around the name do not keep it from being read as the V2 shell.
    test::runTask(dskCloseChatWindows(parseDskShell(QStringLiteral(" V2 ")), ports));
    EXPECT_TRUE(ports.window->openChildren().isEmpty());
}

} // namespace
} // namespace orvane
