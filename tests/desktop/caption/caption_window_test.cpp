// The caption on a real, frameless main window; needs a window system (run under xvfb-run).
#include "desktop/caption/caption_bar.h"
#include "desktop/caption/caption_button.h"
#include "desktop/window/dsk_desktop_window_service.h"
#include "desktop/window/dsk_frame_store.h"
#include "desktop/window/dsk_window_bridge.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"
#include "scoped_env.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// Connects the real parts: the bridge holds the window, the service works through the bridge and
// keeps frames in memory storage, and the bar sends its requests to the service. The bar is a
// child of the window, which deletes it, so the fixture keeps just a plain pointer.
class CaptionWindowTest : public ::testing::Test
{
protected:
    // A skip or a failed assertion in here also keeps the test body from running, so the bodies
    // can rely on a built and exposed window.
    void SetUp() override
    {
        if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
            GTEST_SKIP() << "needs a window system";
        // Without this, closing the last window could ask the application to quit while further
        // tests still need it.
        window.setAttribute(Qt::WA_QuitOnClose, false);
        DskWindowBridge::Hooks hooks;
        // With no tray reported and an empty end hook, nothing the bridge does through these hooks
        // can end the test process.
        hooks.trayAvailable = [] { return false; };
        hooks.endProgram = [] {};
        bridge = std::make_shared<DskWindowBridge>(hooks);
        bridge->setWindow(&window);
        port = std::make_shared<DskDesktopWindowService>(bridge, std::make_shared<DskSecureFrameStore>(storage));
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        bar = new DskCaptionBar(port, QStringLiteral("Orvane"), {}, &window);
        column->addWidget(bar);
        column->addStretch(1);
        window.setGeometry(100, 100, 1024, 620);
        // Each task is run to its end before the next line, so the service is attached before it
        // opens the window, and the wait for exposure starts after both.
        test::runTask(port->attach());
        test::runTask(port->open());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The event goes directly to the drag area; the pointer on the screen does not move. The
    // window can learn of the movement just from the global point passed here.
    void mouse(QEvent::Type type, QPoint local, QPoint global, Qt::MouseButtons buttons)
    {
        QWidget *area = bar->findChild<QWidget *>(QStringLiteral("dsk-caption-drag"));
        QMouseEvent event(type, QPointF(local), QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(area, &event);
    }

    DskCaptionButton *maxButton() { return bar->findChild<DskCaptionButton *>(QStringLiteral("dsk-caption-max")); }

    // The first member, so the variable is unset before the window and its services are built and
    // put back after they are gone.
    test::ScopedEnv host{"ORVANE_TEST_HARNESS", std::nullopt};
    // Before the window: a window that goes while a frame save waits flushes it on hide.
    MemorySecureStorage storage;
    QWidget window;
    std::shared_ptr<DskWindowBridge> bridge;
    std::shared_ptr<DskDesktopWindowService> port;
    DskCaptionBar *bar = nullptr;
};

// The pointer travels (60, 40) in two moves and the window must end exactly that far from its
// start. The part covered before the drag began must therefore not be lost.
TEST_F(CaptionWindowTest, DraggingTheCaptionMovesTheFramelessWindow)
{
    ASSERT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    const QPoint start = window.pos();
    const QPoint at(200, 20);
    const QPoint global = bar->mapToGlobal(at);
    mouse(QEvent::MouseButtonPress, at, global, Qt::LeftButton);
    mouse(QEvent::MouseMove, at + QPoint(10, 0), global + QPoint(10, 0), Qt::LeftButton);
    mouse(QEvent::MouseMove, at + QPoint(60, 40), global + QPoint(60, 40), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at + QPoint(60, 40), global + QPoint(60, 40), Qt::NoButton);
    EXPECT_TRUE(port->callLog().contains(QStringLiteral("drag")));
    const QPoint expected = start + QPoint(60, 40);
    // The window system moves the window in its own time, so the position is polled. On failure
    // the last position seen is printed.
    EXPECT_TRUE(test::spinUntil([&] { return window.windowHandle()->position() == expected; }))
        << window.windowHandle()->position().x() << "," << window.windowHandle()->position().y();
}

// Maximises through one control and restores through another, checking the real window state and
// the glyph after each, so both controls have to share one state.
TEST_F(CaptionWindowTest, DoubleClickMaximisesAndTheButtonRestores)
{
    QTest::mouseDClick(bar->findChild<QWidget *>(QStringLiteral("dsk-caption-drag")), Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_TRUE(window.isMaximized());
    EXPECT_EQ(maxButton()->glyph(), CaptionGlyph::restore);
    QTest::mouseClick(maxButton(), Qt::LeftButton);
    EXPECT_FALSE(window.isMaximized());
    EXPECT_EQ(maxButton()->glyph(), CaptionGlyph::maximize);
}

} // namespace
} // namespace orvane
