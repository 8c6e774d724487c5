/*
 * Checks a control that takes a scrolled list back to its start, from the rule for showing it up
 * to its place in an app bar. The rule works on plain pairs of offset and maximum,
 * ScrollToTopVisibility remembers its last answer and reports changes, and the button applies both
 * to a real list. The bar tests put the leading widget on pages of a stack and check the width it
 * reserves. A list is first judged after a turn of the event loop, hence the processEvents() calls
 * after showing or attaching.
 */
#include "ui/kit/app_bar_scroll_slots.h"
#include "ui/kit/scroll_to_top_button.h"
#include "ui/nav/page_stack.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace orvane {
namespace {

TEST(ScrollToTopRule, OnlyOneAttachedListThatCanScrollAndLeftItsStart)
{
    struct Case
    {
        const char *what;
        QList<ScrollPosition> positions;
        bool shows;
    };
    // A position is an offset and the largest offset. The limit is exclusive: 24 hides, 24.5
    // shows. With a maximum of 0 or less the content fits, so an offset of 30 or 120 does not
    // count. Two positions hide the button whatever their offsets are.
    const Case cases[] = {
        {"no list attached", {}, false},
        {"at the start", {{0, 400}}, false},
        {"content fits, dragged", {{30, 0}}, false},
        {"content fits, overscrolled", {{120, -5}}, false},
        {"at 24", {{24, 400}}, false},
        {"just past 24", {{24.5, 400}}, true},
        {"far down", {{400, 400}}, true},
        {"two lists on one controller", {{100, 400}, {100, 400}}, false},
        {"two lists, one at its start", {{0, 400}, {200, 400}}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(scrollToTopShouldShow({c.positions}), c.shows) << c.what;
}

TEST(ScrollToTopRule, ReportsEachChangeOnceAndNothingForAListThatFits)
{
    QList<bool> reported;
    ScrollToTopVisibility visibility([&reported](bool v) { reported.append(v); });
    // Ten checks give three reports: 24.5 shows, 24.0 on the way back hides, 40.0 shows again. The
    // state begins as hidden, so the first three offsets report nothing.
    for (double offset : {0.0, 12.0, 24.0, 24.5, 30.0, 300.0, 24.0, 10.0, 0.0, 40.0})
        visibility.check({{ScrollPosition{offset, 400}}});
    EXPECT_EQ(reported, (QList<bool>{true, false, true}));

    QList<bool> fitting;
    ScrollToTopVisibility fits([&fitting](bool v) { fitting.append(v); });
    for (double offset : {0.0, 30.0, 200.0, 5.0})
        fits.check({{ScrollPosition{offset, 0}}});
    EXPECT_TRUE(fitting.isEmpty());
    EXPECT_FALSE(fits.visible());
}

TEST(ScrollToTopRule, TheLatestMarkIsTheTopMarkUpsideDown)
{
    const QRectF box(10, 10, 22, 22);
    const QPainterPath top = scrollToTopGlyphPath(ScrollToTopGlyph::kToTop, box);
    const QPainterPath latest = scrollToTopGlyphPath(ScrollToTopGlyph::kToLatest, box);
    // The outlines are compared point by point, so they need the same number of elements in the
    // same order.
    ASSERT_EQ(top.elementCount(), latest.elementCount());
    // The bar first: along the top for the way up, along the bottom for the way down.
    EXPECT_LT(top.elementAt(0).y, box.center().y());
    EXPECT_GT(latest.elementAt(0).y, box.center().y());
    for (int i = 0; i < top.elementCount(); ++i) {
        EXPECT_DOUBLE_EQ(latest.elementAt(i).x, top.elementAt(i).x);
        // Distance from the top in one equals distance from the bottom in the other.
        // QRectF::bottom() is y + height, here 32, so a point at y = 14 has its partner at y = 28.
        EXPECT_NEAR(latest.elementAt(i).y - box.top(), box.bottom() - top.elementAt(i).y, 1e-9);
    }
    EXPECT_TRUE(box.contains(top.boundingRect()));
}

// A list of 60 rows in a window, and the element watching it.
class ScrollToTopButtonTest : public ::testing::Test
{
protected:
    ScrollToTopButtonTest()
    {
        window.resize(300, 400);
        auto *column = new QVBoxLayout(&window);
        list = longList(&window);
        column->addWidget(list);
    }

    static QListWidget *longList(QWidget *parent)
    {
        auto *rows = new QListWidget(parent);
        // Makes the scroll bar count pixels; in item mode the limit of 24 would mean rows.
        rows->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        for (int i = 0; i < 60; ++i)
            rows->addItem(QStringLiteral("第 %1 行").arg(i));
        return rows;
    }

    // Shows the window and runs the event loop, so the button has judged the list before a test
    // scrolls it.
    ScrollToTopButton *watch(bool toLatest = false)
    {
        auto *button = new ScrollToTopButton(list, [this](bool v) { reported.append(v); }, toLatest, &window);
        window.layout()->addWidget(button);
        window.show();
        QCoreApplication::processEvents();
        return button;
    }

    QScrollBar *bar() const { return list->verticalScrollBar(); }

    static void finish(ScrollToTopButton *button)
    {
        // ASSERT_NE returns from this helper alone when it fails, and so the helper has to return
        // void.
        ASSERT_NE(button->animation(), nullptr);
        // Jumps to the end of the scroll without waiting; the value change still goes out and
        // moves the list.
        button->animation()->setCurrentTime(button->animation()->duration());
    }

    // Parent of the lists and buttons made here, so it deletes them and the raw pointers need no
    // cleanup.
    QWidget window;
    QListWidget *list = nullptr;
    QList<bool> reported;
};

TEST_F(ScrollToTopButtonTest, ShowsPast24HidesAgainAndReportsEachChangeOnce)
{
    ScrollToTopButton *button = watch();
    ASSERT_GT(bar()->maximum(), 100);
    EXPECT_FALSE(button->showing());
    EXPECT_EQ(button->sizeHint(), QSize(0, 0)) << "hidden, it takes no room";
    // While hidden the icon does not exist at all. It is made on showing, and iconButton() is null
    // again after hiding.
    EXPECT_EQ(window.findChild<QWidget *>(QStringLiteral("scrollToTop")), nullptr);

    bar()->setValue(24);
    EXPECT_FALSE(button->showing());
    // The scroll bar holds whole numbers, so 25 is the first value past the limit.
    bar()->setValue(25);
    EXPECT_TRUE(button->showing());
    // A move within the shown range adds no report, so the list at the end has just two entries.
    bar()->setValue(80);
    const QWidget *icon = window.findChild<QWidget *>(QStringLiteral("scrollToTop"));
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(icon->toolTip(), QStringLiteral("置顶"));
    EXPECT_EQ(button->sizeHint(), QSize(40, 40));

    bar()->setValue(10);
    EXPECT_FALSE(button->showing());
    EXPECT_EQ(button->iconButton(), nullptr);
    EXPECT_EQ(reported, (QList<bool>{true, false}));
}

TEST_F(ScrollToTopButtonTest, AListAlreadyScrolledShowsAfterTheFirstFrame)
{
    window.show();
    // Scrolled before the button exists, so no later scroll signal tells it. The position has to
    // be picked up when the button is first shown.
    bar()->setValue(200);
    auto *button = new ScrollToTopButton(list, [this](bool v) { reported.append(v); }, false, &window);
    EXPECT_FALSE(button->showing()) << "nothing is judged before the element is drawn";
    window.layout()->addWidget(button);
    button->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(button->showing());
    EXPECT_EQ(reported, QList<bool>{true});
}

TEST_F(ScrollToTopButtonTest, APressScrollsBackToTheStartIn220MsEasingOut)
{
    ScrollToTopButton *button = watch();
    bar()->setValue(300);
    ASSERT_TRUE(button->showing());
    QTest::mouseClick(button->iconButton(), Qt::LeftButton);
    QVariantAnimation *animation = button->animation();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->duration(), 220);
    // Ease-out cubic: well past half the way at a quarter of the time.
    EXPECT_NEAR(animation->easingCurve().valueForProgress(0.25), 0.58, 0.03);
    // The curve 1 - (1 - t)^3 gives 0.578 at a quarter of the time and 0.875 at half.
    EXPECT_NEAR(animation->easingCurve().valueForProgress(0.5), 0.87, 0.03);
    // At half the time 12.5 % of the way is left, about 37 of 300, well under the 75 allowed
    // below.
    animation->setCurrentTime(110);
    EXPECT_GT(bar()->value(), 0);
    EXPECT_LT(bar()->value(), 300 / 4);
    finish(button);
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_FALSE(button->showing());
    EXPECT_EQ(reported, (QList<bool>{true, false}));
}

TEST_F(ScrollToTopButtonTest, ToLatestMeasuresFromTheNewestEndAtTheBottom)
{
    ScrollToTopButton *button = watch(true);
    // Here the offset counts from the maximum, so the bottom is the start and the maximum minus 24
    // is the last position that still hides.
    bar()->setValue(bar()->maximum());
    EXPECT_FALSE(button->showing());
    bar()->setValue(bar()->maximum() - 24);
    EXPECT_FALSE(button->showing());
    bar()->setValue(bar()->maximum() - 120);
    ASSERT_TRUE(button->showing());
    const QWidget *icon = window.findChild<QWidget *>(QStringLiteral("scrollToLatest"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->toolTip(), QStringLiteral("回到最新"));
    EXPECT_EQ(window.findChild<QWidget *>(QStringLiteral("scrollToTop")), nullptr);

    QTest::mouseClick(button->iconButton(), Qt::LeftButton);
    // Rows that arrive at the newest end during the scroll are where it ends.
    for (int i = 0; i < 5; ++i)
        list->addItem(QStringLiteral("新消息 %1").arg(i));
    finish(button);
    EXPECT_EQ(bar()->value(), bar()->maximum());
    EXPECT_FALSE(button->showing());
}

TEST_F(ScrollToTopButtonTest, MovesItsListenerToAnotherListAndLetsGoOfAListThatWent)
{
    ScrollToTopButton *button = watch();
    QListWidget *other = longList(&window);
    window.layout()->addWidget(other);
    other->show();
    QCoreApplication::processEvents();
    // The second list is past the limit before it is attached, so the button has to judge it
    // without a new scroll.
    other->verticalScrollBar()->setValue(150);

    button->setScrollArea(other);
    EXPECT_FALSE(button->showing()) << "judged after the next frame";
    QCoreApplication::processEvents();
    EXPECT_TRUE(button->showing());
    bar()->setValue(0); // the old list says nothing any more
    EXPECT_TRUE(button->showing());

    // A deleted list leaves nothing attached, for which the rule says hidden. That accounts for
    // the closing false among the reports.
    delete other;
    QCoreApplication::processEvents();
    EXPECT_FALSE(button->showing());
    button->scrollBack(); // nothing attached: nothing to do
    EXPECT_EQ(button->animation(), nullptr);
    EXPECT_EQ(reported, (QList<bool>{true, false}));
}

TEST_F(ScrollToTopButtonTest, AListDestroyedDuringThePressScrollIsLeftAlone)
{
    ScrollToTopButton *button = watch();
    bar()->setValue(300);
    QTest::mouseClick(button->iconButton(), Qt::LeftButton);
    QPointer<QVariantAnimation> animation = button->animation();
    ASSERT_NE(animation, nullptr);
    delete list;
    // The deletion also took the list out of its parent, so the window will not delete it again;
    // the pointer is cleared to keep helpers off it.
    list = nullptr;
    // A later tick of the running scroll must not reach for the scroll bar, which went with the
    // list.
    animation->setCurrentTime(150);
    QCoreApplication::processEvents();
    EXPECT_FALSE(button->showing());
}

TEST(AppBarScrollToTopSlots, LeadingWidthForBackAndButton)
{
    struct Case
    {
        bool back, showing;
        int width;
    };
    // Back control and button reserve 56 each, so both together need 112.
    const Case cases[] = {{false, false, 0}, {true, false, 56}, {false, true, 56}, {true, true, 112}};
    for (const Case &c : cases)
        EXPECT_EQ(appBarScrollToTopLeadingWidth(c.back, c.showing), c.width) << c.back << c.showing;
}

// Two pages on a stack; the upper one has a list and a bar whose owner keeps the flag.
class AppBarSlotsTest : public ::testing::Test
{
protected:
    AppBarSlotsTest()
    {
        stack.resize(360, 480);
        stack.setRoot(new QWidget, {QStringLiteral("home")});
        stack.show();
    }

    // Builds a bar above a long list and hands both back through the reference parameters. They
    // are children of the returned page, which has no parent until a stack takes it.
    QWidget *page(QWidget *&bar, QListWidget *&list)
    {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        bar = new QWidget(page);
        bar->setFixedHeight(56);
        // Gives the bar a layout, through which the tests add the leading widget with
        // bar->layout().
        new QHBoxLayout(bar);
        list = new QListWidget(page);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        for (int i = 0; i < 80; ++i)
            list->addItem(QStringLiteral("第 %1 行").arg(i));
        column->addWidget(bar);
        column->addWidget(list);
        return page;
    }

    PageStack stack;
};

TEST_F(AppBarSlotsTest, TheFirstPageReservesNothingUntilTheButtonShows)
{
    QWidget *bar = nullptr;
    QListWidget *list = nullptr;
    auto *home = page(bar, list);
    stack.setRoot(home, {QStringLiteral("list")});
    bool showing = false;
    AppBarScrollToTopLeading *leading = nullptr;
    const AppBarScrollToTopSlots slots = appBarScrollToTopSlots(
        bar, list,
        [&](bool v) {
            showing = v;
            leading->setShowing(v);
        },
        showing);
    // The callback reads this variable when it runs, so it has to be set before the list scrolls;
    // until then it is null.
    leading = slots.leading;
    bar->layout()->addWidget(leading);
    QCoreApplication::processEvents();
    // A root page has nothing to go back to, so neither a back control nor the hidden button takes
    // room.
    EXPECT_EQ(slots.leadingWidth, 0);
    EXPECT_EQ(leading->width(), 0);
    EXPECT_EQ(leading->backButton(), nullptr);

    list->verticalScrollBar()->setValue(200);
    QCoreApplication::processEvents();
    EXPECT_TRUE(showing);
    EXPECT_EQ(leading->leadingWidth(), 56);
    EXPECT_EQ(leading->width(), 56);
    list->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(leading->width(), 0);
}

TEST_F(AppBarSlotsTest, APushedPageGetsTheBackControlThatLeavesIt)
{
    QWidget *bar = nullptr;
    QListWidget *list = nullptr;
    auto *upper = page(bar, list);
    // The page is on the stack before the slots are made, so the back control is counted at once:
    // 56 for it and 56 for the button passed as showing.
    stack.open(upper, {QStringLiteral("list")});
    const AppBarScrollToTopSlots slots = appBarScrollToTopSlots(bar, list, {}, true, true);
    bar->layout()->addWidget(slots.leading);
    QCoreApplication::processEvents();
    EXPECT_EQ(slots.leadingWidth, 112);
    ASSERT_NE(slots.leading->backButton(), nullptr);
    EXPECT_EQ(slots.leading->backButton()->accessibleName(), QStringLiteral("返回"));
    EXPECT_EQ(slots.leading->width(), 112);
    // Takes away the button's 56 and leaves the back control in place.
    slots.leading->setShowing(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(slots.leading->width(), 56);

    QTest::mouseClick(slots.leading->backButton(), Qt::LeftButton);
    // One page is left, the root set by the fixture.
    EXPECT_EQ(stack.depth(), 1);
}

TEST_F(AppBarSlotsTest, ABarBuiltBeforeItsPageWasPushedFindsItsBackOnShow)
{
    QWidget *bar = nullptr;
    QListWidget *list = nullptr;
    auto *upper = page(bar, list);
    // The page is not on a stack yet, so no back control is found and the width is 0.
    const AppBarScrollToTopSlots slots = appBarScrollToTopSlots(bar, list, {}, false);
    bar->layout()->addWidget(slots.leading);
    EXPECT_EQ(slots.leadingWidth, 0);
    stack.open(upper, {QStringLiteral("list")});
    QCoreApplication::processEvents();
    EXPECT_NE(slots.leading->backButton(), nullptr);
    // slots.leadingWidth keeps the value from the time of the call, while the widget's own
    // leadingWidth() has followed the push.
    EXPECT_EQ(slots.leading->leadingWidth(), 56);
}

} // namespace
} // namespace orvane
