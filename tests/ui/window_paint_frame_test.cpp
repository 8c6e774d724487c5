/*
 * Checks how long paintOutgoingFrame keeps its caller waiting. A window that can't paint ends the
 * wait at once, a live one ends it after the change is painted, a stalled one ends it at
 * kOutgoingFrameLimit, and a destroyed one ends it early. PaintProbe tells when painting happens,
 * and NoFrames holds it back. Frames come from the real Qt event loop, while the limit runs on a
 * ManualTime that moves only when a test advances it.
 */
#include "ui/window/paint_outgoing_frame.h"

#include "manual_time.h"
#include "run_task.h"

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace orvane::test {
namespace {

// Counts the paints of a widget and notes, through `onPaint`, when each happens.
class PaintProbe final : public QWidget
{
public:
    using QWidget::QWidget;
    // Goes up before onPaint runs, so a callback already sees the current paint counted.
    int paints = 0;
    std::function<void()> onPaint;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        // Calling an empty std::function throws, and the probe paints before a test has set one.
        if (onPaint)
            onPaint();
    }
};

// Swallows every update request of one window before it gets there: a window that never
// paints although it is shown.
class NoFrames final : public QObject
{
public:
    // A filter on the application sees an event before the window does, so the request can be
    // stopped without touching the window itself.
    explicit NoFrames(QWidget *window) : window_(window) { qApp->installEventFilter(this); }
    ~NoFrames() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // True stops the event. Other events, and those of other widgets, go through, so the
        // window can still be shown, closed and destroyed.
        return watched == window_ && event->type() == QEvent::UpdateRequest;
    }

private:
    // Used only to compare addresses, never followed, so the filter may outlive its window, as it
    // does in the last test.
    QWidget *window_;
};

// Handles what is already queued and returns without waiting, so a test can prove that nothing has
// finished yet.
void spinTurns(int turns)
{
    for (int i = 0; i < turns; ++i)
        QCoreApplication::processEvents();
}

TEST(PaintOutgoingFrame, AWindowThatCannotPaintCompletesAtOnce)
{
    ManualTime time;
    const struct
    {
        const char *name;
        std::function<void(QWidget &)> prepare;
    } cases[] = {
        {"never shown", [](QWidget &) {}},
        {"hidden", [](QWidget &w) {
             w.show();
             w.hide();
         }},
        {"minimised", [](QWidget &w) { w.showMinimized(); }},
    };
    for (const auto &c : cases) {
        QWidget window;
        window.resize(200, 120);
        // The call gets a child, so the state that counts is that of the window around it.
        auto *inside = new QWidget(&window);
        c.prepare(window);
        Started<void> paint(paintOutgoingFrame(inside, time));
        // Checked without a turn of the event loop: the task must be complete when the call
        // returns.
        EXPECT_TRUE(paint.done()) << c.name;
        EXPECT_EQ(time.activeTimers(), 0) << c.name << ": no bound was armed";
    }
    Started<void> none(paintOutgoingFrame(nullptr, time));
    EXPECT_TRUE(none.done());
}

TEST(PaintOutgoingFrame, AShownWindowCompletesOnceItHasPaintedWhatChanged)
{
    ManualTime time;
    QWidget window;
    window.resize(200, 120);
    auto *bubble = new PaintProbe(&window);
    bubble->setGeometry(10, 10, 80, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Lets the paints that follow the first exposure drain, so that the count taken next is not
    // raised by them.
    spinTurns(3);

    // Something new is put on screen, then the caller waits for it to be painted.
    const int before = bubble->paints;
    bubble->update();
    Started<void> paint(paintOutgoingFrame(bubble, time));
    // Starts as true, so the check below fails if no paint arrives as well as if the wait ended
    // first.
    bool doneWhenPainted = true;
    bubble->onPaint = [&] { doneWhenPainted = paint.done(); };
    EXPECT_FALSE(paint.done());
    ASSERT_TRUE(paint.waitDone(std::chrono::seconds(5)));
    EXPECT_GT(bubble->paints, before);
    EXPECT_FALSE(doneWhenPainted) << "the change was painted before the wait ended";
    EXPECT_EQ(time.activeTimers(), 0) << "the bound is disarmed once the frames came";
}

TEST(PaintOutgoingFrame, AWindowThatStopsPaintingIsWaitedForAtMostTheLimit)
{
    ManualTime time;
    QWidget window;
    window.resize(200, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    spinTurns(3);
    // Installed after the exposure: the window counts as shown and paintable, and only its later
    // updates are held back.
    const NoFrames stalled(&window);

    Started<void> paint(paintOutgoingFrame(&window, time));
    spinTurns(20);
    EXPECT_FALSE(paint.done());
    // One millisecond short of the limit the wait must still hold; the single millisecond added
    // below ends it, so the bound is neither early nor late.
    time.advance(kOutgoingFrameLimit - std::chrono::milliseconds(1));
    spinTurns(5);
    EXPECT_FALSE(paint.done());
    time.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(paint.waitDone(std::chrono::seconds(5)));
}

TEST(PaintOutgoingFrame, AWindowClosedDuringTheWaitEndsIt)
{
    ManualTime time;
    auto window = std::make_unique<QWidget>();
    window->resize(200, 120);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const NoFrames stalled(window.get());
    Started<void> paint(paintOutgoingFrame(window.get(), time));
    spinTurns(5);
    ASSERT_FALSE(paint.done());
    // The clock was never advanced, so only the window's destruction can end this wait, not the
    // limit.
    window.reset();
    EXPECT_TRUE(paint.waitDone(std::chrono::seconds(5)));
}

} // namespace
} // namespace orvane::test
