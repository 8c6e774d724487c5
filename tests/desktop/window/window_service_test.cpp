/*
 * Drives the desktop window service over a real QWidget to check closing, quitting and the keeping
 * of the window's frame. The service acts through a bridge, whose hooks supply the tray's
 * presence, the screens and the end of the program, and it saves frames through a store over
 * in-memory storage. Attach must run first: it prepares the window and restores the saved frame.
 * Moves then reach storage after a delay on a hand-driven clock, while hiding or quitting writes
 * without waiting for it.
 */
#include "desktop/window/dsk_desktop_window_service.h"
#include "desktop/window/dsk_frame_store.h"
#include "desktop/window/dsk_window_bridge.h"
#include "desktop/window/dsk_window_chrome.h"
#include "desktop/ports/dsk_service_memory.h"
#include "manual_time.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"
#include "scoped_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// The storage key under which the service reads and writes the main window's frame; tests seed it
// and look there for results.
const QString kWindowFrameKey = QStringLiteral("dsk.window.frame.main");

// A live window port over a real top-level widget, with the tray's presence, the screens
// and the end of the program in the test's hands.
class WindowServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.setAttribute(Qt::WA_QuitOnClose, false); // the test's event loops must run on
        makeService();
    }

    // Builds a new bridge and service over the same widget, storage and clock. Calling it again
    // mid-test acts like a restart of the program with its saved data in place.
    void makeService()
    {
        DskWindowBridge::Hooks hooks;
        hooks.trayAvailable = [this] { return trayAvailable; };
        hooks.endProgram = [this] { ++programEnds; };
        hooks.screens = [] { return QList<QRectF>{QRectF(0, 0, 1920, 1080)}; };
        bridge = std::make_shared<DskWindowBridge>(hooks);
        bridge->setWindow(&window);
        service = std::make_unique<DskDesktopWindowService>(bridge, std::make_shared<DskSecureFrameStore>(storage), &time);
    }

    // Gives an empty string when no frame has been written.
    QString saved() const { return storage.values().value(kWindowFrameKey); }

    test::ScopedEnv host{"ORVANE_TEST_HARNESS", std::nullopt};
    test::ManualTime time;
    QWidget window;
    MemorySecureStorage storage;
    bool trayAvailable = true;
    int programEnds = 0;
    // The bridge and service are declared after the clock, widget and storage they are handed, so
    // they are destroyed before them.
    std::shared_ptr<DskWindowBridge> bridge;
    std::unique_ptr<DskDesktopWindowService> service;
};

TEST_F(WindowServiceTest, AttachMakesTheWindowFramelessWithItsMinimumSize)
{
    test::runTask(service->attach());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window.minimumSize(), QSize(1024, 620));
    // Attach has already armed this window, so a second attempt reports false.
    EXPECT_FALSE(dskArmMainFrame(window)); // once per window
    // Remembered in memory: nothing in the shared temporary folder that another user could plant.
    const QString marker = QStringLiteral("orvane-dsk-frame-") + QString::number(QCoreApplication::applicationPid());
    EXPECT_FALSE(QDir::temp().exists(marker));
}

TEST_F(WindowServiceTest, ClosingHidesTheWindowOrMinimisesItWithoutATray)
{
    test::runTask(service->attach());
    test::runTask(service->open());
    ASSERT_TRUE(window.isVisible());
    // QWidget::close returns false when the close event is refused, which is how the test sees
    // that the window was hidden rather than closed.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isHidden());
    EXPECT_TRUE(service->callLog().contains(QStringLiteral("prevent-close")));

    // The hook reads this flag through the fixture, so the change takes effect without rebuilding
    // the service.
    trayAvailable = false;
    test::runTask(service->open());
    EXPECT_FALSE(window.close());
    // Qt counts a minimised window as visible, so both checks are needed to tell it from a hidden
    // one.
    EXPECT_TRUE(window.isVisible()); // a hidden window could not come back without a tray
    EXPECT_TRUE(window.isMinimized());

    test::runTask(service->open());
    EXPECT_FALSE(window.isMinimized());
    // The service's own close follows the same rule as the window system's: minimise while there
    // is no tray.
    test::runTask(service->close());
    EXPECT_TRUE(window.isMinimized());
}

// The window system's close button takes the same road as the caption's: through the one
// window chrome, which keeps the frame and tells the tray, and never around it.
TEST_F(WindowServiceTest, TheWindowSystemsCloseGoesThroughTheWindowChrome)
{
    // A second service on the same bridge, held by shared_ptr because the chrome takes a shared
    // one; the fixture's is a unique_ptr.
    auto live = std::make_shared<DskDesktopWindowService>(bridge, std::make_shared<DskSecureFrameStore>(storage), &time);
    auto tray = std::make_shared<DskTrayMemory>();
    test::runTask(live->attach());
    test::runTask(live->open());
    // The width of 1100 differs from the minimum, so finding it in storage below shows that this
    // frame was kept.
    window.setGeometry(140, 90, 1100, 700);
    {
        DskWindowChrome chrome(live, tray);
        EXPECT_FALSE(window.close());
        EXPECT_TRUE(window.isHidden());
        EXPECT_TRUE(tray->callLog().contains(QStringLiteral("hide")));
        EXPECT_TRUE(live->callLog().contains(QStringLiteral("close:main")));
        // The manual clock has not moved, so this save cannot come from the delay after a move.
        EXPECT_TRUE(test::spinUntil([this] { return saved().contains(QStringLiteral("1100")); })) << saved().toStdString();
    }
    // With the chrome gone the port still keeps the window from closing for good.
    test::runTask(live->open());
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isHidden());
}

TEST_F(WindowServiceTest, QuitClosesTheWindowForGoodAndEndsTheProgram)
{
    test::runTask(service->attach());
    test::runTask(service->open());
    // Quit hides the window, runs the endProgram hook once and lifts the interception, so the
    // later close is accepted.
    service->quit();
    EXPECT_TRUE(window.isHidden());
    EXPECT_EQ(programEnds, 1);
    EXPECT_TRUE(window.close()); // no longer intercepted
}

TEST_F(WindowServiceTest, AttachRestoresTheSavedFrameOntoACurrentScreen)
{
    struct Case
    {
        const char *saved;
        QRect expected;
    };
    // The second row is raised to the minimum size. The third lies beyond the one 1920 by 1080
    // screen and is pulled back to x = 1920 - 1024 = 896 and y = 1080 - 620 = 460.
    const Case cases[] = {
        {"100,80,1280,800", QRect(100, 80, 1280, 800)},
        {"100.0,80.0,900.0,500.0", QRect(100, 80, 1024, 620)},
        {"6000.0,4000.0,1024.0,620.0", QRect(896, 460, 1024, 620)},
    };
    for (const Case &c : cases) {
        storage.setFailReads(false);
        test::runTask(storage.write(kWindowFrameKey, QString::fromLatin1(c.saved)));
        // A fresh service each round, so attach reads the frame just written rather than one
        // remembered from the round before.
        makeService();
        test::runTask(service->attach());
        EXPECT_EQ(window.geometry(), c.expected) << c.saved;
        const QRect kept = c.expected;
        // Recall must give the frame as corrected, not the text that was stored.
        EXPECT_EQ(service->recall(), (DskWindowFrame{double(kept.x()), double(kept.y()), double(kept.width()),
                                                     double(kept.height())}))
            << c.saved;
    }
}

TEST_F(WindowServiceTest, MovesAndResizesSaveTheWindowsBounds)
{
    int listened = 0;
    QObject owner;
    service->listenFrame(&owner, [&listened] { ++listened; });
    test::runTask(service->attach());
    test::runTask(service->open());
    window.setGeometry(40, 50, 1300, 700);
    // The save is due once the clock has moved by the full delay; spinning the event loop then
    // lets the write finish.
    time.advance(DskDesktopWindowService::kFrameSaveDelay);
    ASSERT_TRUE(test::spinUntil([&] { return saved() == QStringLiteral("40.0,50.0,1300.0,700.0"); }));
    EXPECT_GT(listened, 0);
    EXPECT_EQ(service->recall(), (DskWindowFrame{40, 50, 1300, 700}));
}

// A drag sends many moves: the frame is saved once it settles, and at once when the window
// hides or the program quits.
TEST_F(WindowServiceTest, MovesAreSavedOnceTheyStop)
{
    test::runTask(service->attach());
    test::runTask(service->open());
    // The steps end at x = 40 + 4 * 10 = 80, the one position that should reach storage.
    for (int step = 0; step < 5; ++step)
        window.setGeometry(40 + step * 10, 50, 1300, 700);
    time.advance(DskDesktopWindowService::kFrameSaveDelay - std::chrono::milliseconds(1));
    // Gives an early write the chance to land, so that the empty result below means none was
    // started.
    QCoreApplication::processEvents();
    EXPECT_EQ(saved(), QString()) << "nothing written while the window moves";
    // Recall follows the window at once, while storage waits for the moves to stop.
    EXPECT_EQ(service->recall(), (DskWindowFrame{80, 50, 1300, 700}));
    time.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(test::spinUntil([&] { return saved() == QStringLiteral("80.0,50.0,1300.0,700.0"); }));

    window.setGeometry(60, 70, 1200, 700);
    // No time is advanced after this move: hiding must write the pending frame by itself, and so
    // must quit below.
    window.hide();
    EXPECT_TRUE(test::spinUntil([&] { return saved() == QStringLiteral("60.0,70.0,1200.0,700.0"); }));

    test::runTask(service->open());
    window.setGeometry(90, 70, 1200, 700);
    service->quit();
    EXPECT_TRUE(test::spinUntil([&] { return saved() == QStringLiteral("90.0,70.0,1200.0,700.0"); }));
}

TEST_F(WindowServiceTest, AMaximisedWindowSavesItsNormalBounds)
{
    test::runTask(service->attach());
    test::runTask(service->open());
    window.setGeometry(40, 50, 1300, 700);
    window.showMaximized();
    // The window system may apply the maximised state later, so the test waits for it before
    // letting the save fall due.
    ASSERT_TRUE(test::spinUntil([&] { return window.isMaximized(); }));
    time.advance(DskDesktopWindowService::kFrameSaveDelay);
    // The bounds from before maximising are kept; otherwise the next start would restore a normal
    // window as large as the screen.
    EXPECT_TRUE(test::spinUntil([&] { return saved() == QStringLiteral("40.0,50.0,1300.0,700.0"); })) << saved().toStdString();
}

TEST_F(WindowServiceTest, FrameListenersGoWithTheirOwners)
{
    int heard = 0;
    auto owner = std::make_unique<QObject>();
    service->listenFrame(owner.get(), [&heard] { ++heard; });
    EXPECT_EQ(service->frameListenerCount(), 1u);
    // Destroying the owner removes its listener straight away, so emitFrame cannot call into
    // something that is gone.
    owner.reset();
    EXPECT_EQ(service->frameListenerCount(), 0u);
    service->emitFrame();
    EXPECT_EQ(heard, 0);
}

} // namespace
} // namespace orvane
