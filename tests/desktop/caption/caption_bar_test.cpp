/*
 * Checks the caption bar's glyph shapes and how its buttons and drag area drive the window. The
 * bar talks to a memory port that logs each request and keeps a maximised flag, so the tests send
 * mouse events and read the log back. In the other direction, a frame notice from the port makes
 * the bar read the state again and switch its glyph and tooltip.
 */
#include "desktop/caption/caption_bar.h"
#include "desktop/caption/caption_button.h"
#include "desktop/caption/caption_glyph.h"
#include "desktop/ports/dsk_window_memory.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// The rectangle is that of the path alone; the width of a pen drawn along it is not included.
QRectF captionPartBounds(const CaptionGlyphPart &part)
{
    return part.path.boundingRect();
}

// The shapes are centred on (23, 21). Minimise spans x 17 to 29 and y 20.25 to 21.75; maximise
// starts at 17.5 and 15.5 and adds half of 11. The two restore squares are each off centre, but
// together they span 17 to 29 by 15 to 27, which has the same centre.
TEST(CaptionGlyph, ShapesCentredInTheButton)
{
    const QPointF c(23, 21);
    using Ink = CaptionGlyphPart::Ink;
    const auto minimize = captionGlyphParts(CaptionGlyph::minimize, c);
    ASSERT_EQ(minimize.size(), 1);
    EXPECT_EQ(captionPartBounds(minimize[0]), QRectF(17, 20.25, 12, 1.5));
    EXPECT_EQ(minimize[0].ink, Ink::solid);

    const auto maximize = captionGlyphParts(CaptionGlyph::maximize, c);
    ASSERT_EQ(maximize.size(), 1);
    EXPECT_EQ(captionPartBounds(maximize[0]), QRectF(17.5, 15.5, 11, 11));
    EXPECT_EQ(maximize[0].ink, Ink::outline);

    // Back square at the top right, the front one at the bottom left drawn last over it.
    const auto restore = captionGlyphParts(CaptionGlyph::restore, c);
    ASSERT_EQ(restore.size(), 2);
    EXPECT_EQ(captionPartBounds(restore[0]), QRectF(21, 15, 8, 8));
    EXPECT_EQ(restore[0].ink, Ink::outline);
    EXPECT_EQ(captionPartBounds(restore[1]), QRectF(17, 19, 8, 8));
    EXPECT_EQ(restore[1].ink, Ink::covered);
}

// Sends the event straight to the target, with no hit testing, and returns once it is handled. A
// move has no button that caused it, so that field is NoButton and the held button is given in
// `buttons`. The caller keeps the local and global points in step.
void sendCaptionMouse(QWidget *target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons, QPoint global)
{
    QMouseEvent event(type, QPointF(local), QPointF(global),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// `port` and `closes` are declared before `bar` because the bar is built with the port and its
// close callback writes the counter.
class CaptionBarTest : public ::testing::Test
{
protected:
    QWidget *find(const char *key) { return bar.findChild<QWidget *>(QLatin1String(key)); }
    DskCaptionButton *button(const char *key) { return bar.findChild<DskCaptionButton *>(QLatin1String(key)); }
    int logCount(const QString &entry) { return int(port->callLog().count(entry)); }

    std::shared_ptr<DskWindowMemory> port = std::make_shared<DskWindowMemory>();
    int closes = 0;
    DskCaptionBar bar{port, QStringLiteral("Orvane"), [this] { ++closes; }};
};

// After its own click the bar shows the new state without a frame notice. Closing does not go
// through the port: it runs the callback given to the bar.
TEST_F(CaptionBarTest, ButtonsCallTheWindowPort)
{
    QTest::mouseClick(button("dsk-caption-min"), Qt::LeftButton);
    EXPECT_EQ(port->callLog(), QStringList{QStringLiteral("minimize")});

    QTest::mouseClick(button("dsk-caption-max"), Qt::LeftButton);
    EXPECT_TRUE(port->isMaximized());
    EXPECT_EQ(button("dsk-caption-max")->glyph(), CaptionGlyph::restore);
    EXPECT_EQ(button("dsk-caption-max")->toolTip(), QStringLiteral("还原"));
    // The glyph's object name changes with the state, so the old name must be gone as well as the
    // new one present.
    EXPECT_NE(find("dsk-caption-restore-glyph"), nullptr);
    EXPECT_EQ(find("dsk-caption-maximize-glyph"), nullptr);

    QTest::mouseClick(button("dsk-caption-max"), Qt::LeftButton);
    EXPECT_FALSE(port->isMaximized());
    EXPECT_EQ(button("dsk-caption-max")->toolTip(), QStringLiteral("最大化"));
    EXPECT_EQ(logCount(QStringLiteral("toggle-maximize")), 2);

    QTest::mouseClick(button("dsk-caption-close"), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
}

// A press alone starts nothing. The move of 1 pixel stays below the drag distance, the one of 30
// starts the drag, and the one of 40 belongs to the same drag, so the log holds a single entry.
// The presses of the double click that follows must not add another.
TEST_F(CaptionBarTest, DragAreaStartsOneMoveAndDoubleClickToggles)
{
    QWidget *area = find("dsk-caption-drag");
    ASSERT_NE(area, nullptr);
    const QPoint at(40, 20);
    const QPoint global = area->mapToGlobal(at);
    sendCaptionMouse(area, QEvent::MouseButtonPress, at, Qt::LeftButton, global);
    sendCaptionMouse(area, QEvent::MouseMove, at + QPoint(1, 0), Qt::LeftButton, global + QPoint(1, 0));
    EXPECT_EQ(logCount(QStringLiteral("drag")), 0); // within the drag distance
    sendCaptionMouse(area, QEvent::MouseMove, at + QPoint(30, 0), Qt::LeftButton, global + QPoint(30, 0));
    sendCaptionMouse(area, QEvent::MouseMove, at + QPoint(40, 0), Qt::LeftButton, global + QPoint(40, 0));
    sendCaptionMouse(area, QEvent::MouseButtonRelease, at + QPoint(40, 0), Qt::NoButton, global + QPoint(40, 0));
    EXPECT_EQ(logCount(QStringLiteral("drag")), 1);

    QTest::mouseDClick(area, Qt::LeftButton, {}, at);
    EXPECT_EQ(logCount(QStringLiteral("toggle-maximize")), 1);
    EXPECT_EQ(button("dsk-caption-max")->glyph(), CaptionGlyph::restore);
    EXPECT_EQ(logCount(QStringLiteral("drag")), 1);
}

// Changing the port directly does not reach the bar, so the glyph stays as it was until the notice
// arrives.
TEST_F(CaptionBarTest, MaximisingByOtherMeansSwitchesTheGlyphOnTheFrameNotice)
{
    port->toggleMaximize(); // e.g. a system shortcut
    EXPECT_EQ(button("dsk-caption-max")->glyph(), CaptionGlyph::maximize);
    port->emitFrame();
    EXPECT_EQ(button("dsk-caption-max")->glyph(), CaptionGlyph::restore);
    EXPECT_EQ(button("dsk-caption-max")->toolTip(), QStringLiteral("还原"));
}

// The deleted bar registers first, so the notice has to cope with its listener and still reach the
// second bar. The empty close callback is never run here.
TEST(CaptionBar, FrameNoticeAfterTheBarIsGoneIsHarmless)
{
    auto port = std::make_shared<DskWindowMemory>();
    delete new DskCaptionBar(port, QStringLiteral("Orvane"), {});
    DskCaptionBar shown(port, QStringLiteral("Orvane"), {});
    port->toggleMaximize();
    port->emitFrame(); // reaches the gone bar's listener too (the sanitizer build checks it)
    auto *maximise = shown.findChild<DskCaptionButton *>(QStringLiteral("dsk-caption-max"));
    ASSERT_NE(maximise, nullptr);
    EXPECT_EQ(maximise->glyph(), CaptionGlyph::restore) << "the bar that is still there follows the notice";
}

} // namespace
} // namespace orvane
