/*
 * Checks where the emoji popover is placed, how its outline is shaped and which presses it takes.
 * The first two tests call the geometry functions with plain numbers. The others build a small
 * window with a list, a composer and a tool, open a real popover over it, and send clicks and keys
 * through Qt, counting what reaches the widgets and how often the popover asks to close.
 */
#include "ui/theme/app_colors.h"
#include "chat/composer/emoji_popover_geometry.h"
#include "chat/composer/win_emoji_popover.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

TEST(ChatComposerPopover, PlacementKeepsInsideTheOverlay)
{
    struct Case
    {
        const char *name;
        QRect anchor;
        QSize overlay;
        EmojiPopoverFrame expected;
    };
    // The panel wants 360×270, centred on the tool with its bottom 4 above it, and keeps 8 from
    // the overlay's edges. For the centred case the tool's middle is 500, so x is 500 - 180 = 320
    // and y is 600 - 4 - 270 = 326. Near the right edge x stops at 1000 - 8 - 360 = 632. A 300×200
    // overlay leaves only 284×184, and an overlay too small for the margins gives a size of 0,
    // never a negative one.
    const Case cases[] = {
        {"small overlay", {140, 170, 24, 24}, {300, 200}, {8, 8, 284, 184}},
        {"centred above the tool", {488, 600, 24, 24}, {1000, 700}, {320, 326, 360, 270}},
        {"near the right edge", {960, 600, 24, 24}, {1000, 700}, {632, 326, 360, 270}},
        {"near the left edge", {0, 600, 24, 24}, {1000, 700}, {8, 326, 360, 270}},
        {"near the top overlaps the tool", {488, 40, 24, 24}, {1000, 700}, {320, 8, 360, 270}},
        {"no room at all", {0, 0, 10, 10}, {10, 10}, {8, 8, 0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(placeEmojiPopover(c.anchor, c.overlay), c.expected) << c.name;
}

TEST(ChatComposerPopover, OutlineReservesTheArrowBand)
{
    const QPainterPath outline = emojiPopoverOutline(QRectF(0, 0, 200, 100));
    // The points at height 95 differ only in x, so the body must end above that height and only
    // the arrow reach into the band below it.
    EXPECT_TRUE(outline.contains(QPointF(100, 95))) << "the arrow near its tip";
    EXPECT_FALSE(outline.contains(QPointF(20, 95))) << "beside the arrow";
    EXPECT_FALSE(outline.contains(QPointF(1, 1))) << "the rounded corner";
    EXPECT_TRUE(outline.contains(QPointF(100, 50)));
}

// A window of 300×200 with a message list above a composer that holds the emoji tool.
class ChatComposerPopoverWindow : public ::testing::Test
{
protected:
    // Accepting the press keeps Qt from passing it on to the parent, so it is counted on one
    // widget only.
    class PressCounter : public QWidget
    {
    public:
        using QWidget::QWidget;
        int presses = 0;

    protected:
        void mousePressEvent(QMouseEvent *event) override
        {
            ++presses;
            event->accept();
        }
    };

    void SetUp() override
    {
        window.resize(300, 200);
        list = new PressCounter(&window);
        list->setGeometry(0, 0, 300, 150);
        composer = new PressCounter(&window);
        composer->setObjectName(QStringLiteral("composer"));
        composer->setGeometry(0, 150, 300, 50);
        tool = new QWidget(composer);
        tool->setObjectName(QStringLiteral("emojiTool"));
        // Relative to the composer; in window coordinates the tool stands at (140, 160).
        tool->setGeometry(140, 10, 24, 24);
    }

    WinEmojiPopover *open(const QString &anchorKey)
    {
        // The close callback only counts, so the popover stays in place and a test can go on after
        // a close request.
        auto *popover = new WinEmojiPopover(anchorKey, QStringLiteral("composer"), [this] { ++closes; },
                                            new QWidget, &window, SkinPalette::snow());
        // The window has to be shown before the tests use windowHandle(), which is null until the
        // native window exists.
        window.show();
        popover->show();
        QCoreApplication::processEvents();
        return popover;
    }

    QWidget window;
    PressCounter *list = nullptr;
    PressCounter *composer = nullptr;
    QWidget *tool = nullptr;
    int closes = 0;
};

TEST_F(ChatComposerPopoverWindow, StandsAboveTheToolAndClosesOnAPressAboveTheComposer)
{
    WinEmojiPopover *popover = open(QStringLiteral("emojiTool"));
    ASSERT_TRUE(popover->placed());
    EXPECT_EQ(popover->frame(), (EmojiPopoverFrame{8, 8, 284, 184}));
    EXPECT_EQ(popover->surface()->geometry(), QRect(8, 8, 284, 184));
    // The barrier ends at y 150, where the composer begins, so it covers the list and leaves the
    // composer free.
    EXPECT_EQ(popover->barrier()->geometry(), QRect(0, 0, 300, 150));

    // Sent to the native window rather than to a widget, so Qt picks the receiver by position as
    // for a real click. (3, 3) lies outside the panel, which starts at (8, 8), but on the barrier.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(list->presses, 0) << "the press stops at the barrier";

    // The composer row outside the panel stays usable.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(3, 196));
    EXPECT_EQ(composer->presses, 1);
    EXPECT_EQ(closes, 1);
}

TEST_F(ChatComposerPopoverWindow, EscapeCloses)
{
    WinEmojiPopover *popover = open(QStringLiteral("emojiTool"));
    QTest::keyClick(popover->surface(), Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(closes, 0) << "only a plain Escape";
    QTest::keyClick(popover->surface(), Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
}

TEST_F(ChatComposerPopoverWindow, WithoutTheToolShowsNothingAndStopsRetrying)
{
    WinEmojiPopover *popover = open(QStringLiteral("missingTool"));
    // Gives the placement retries time to run out; the count must then stand exactly at
    // kMaxRetries.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(popover->placed());
    EXPECT_FALSE(popover->surface()->isVisible());
    EXPECT_EQ(popover->retries(), WinEmojiPopover::kMaxRetries);

    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(list->presses, 1) << "an empty popover takes no presses";
    EXPECT_EQ(closes, 0);
}

} // namespace
} // namespace orvane::test
