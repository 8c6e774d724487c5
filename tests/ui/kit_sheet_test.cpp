/*
 * Exercises a modal sheet at two levels: plain functions that compute docking, card size, corners
 * and opening frames, and real sheets shown over a window with one page button. A callback returns
 * the sheet's title, content and actions. One way of opening gives back the route alone, the other
 * a task that ends with the sheet's result once it is popped. Tests find the route through the
 * window, act on it, then run the task. Motion is off unless a test is about it, so the card is in
 * place at once.
 */
#include "ui/kit/twin_shower.h"
#include "ui/kit/twin_shower_geometry.h"
#include "ui/theme/ovix_theme.h"
#include "run_task.h"
#include "shot.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace orvane {
namespace {

constexpr double kSheetInf = std::numeric_limits<double>::infinity();

TEST(TwinShowerGeometry, DocksBelowSixHundred)
{
    struct Case
    {
        double width;
        bool docked;
    };
    // 600 is the first width that does not dock, and 599.9 shows that fractions are not rounded up
    // to it. NaN counts as wide, so an unknown width gives the centred form.
    const Case cases[] = {{360, true}, {599, true}, {599.9, true}, {600, false}, {1200, false}, {std::nan(""), false}};
    for (const Case &c : cases)
        EXPECT_EQ(twinShowerDocks(c.width), c.docked) << c.width;
}

TEST(TwinShowerGeometry, CardWidthAndPlace)
{
    // A centred card takes 390, or the available width if that is less; a docked one takes the
    // whole width. An infinite or NaN width gives nothing to measure against, so both fall back to
    // 390.
    EXPECT_EQ(twinShowerCardWidth(1200, false), 390);
    EXPECT_EQ(twinShowerCardWidth(300, false), 300);
    EXPECT_EQ(twinShowerCardWidth(360, true), 360);
    EXPECT_EQ(twinShowerCardWidth(kSheetInf, true), 390);
    EXPECT_EQ(twinShowerCardWidth(std::nan(""), false), 390);

    // Docked, the card rests on the bottom edge, so its top is 800 - 200 = 600. Centred, its left
    // is (1200 - 390) / 2 = 405 and its top (800 - 200) / 2 = 300.
    EXPECT_EQ(twinShowerCardRect(QSizeF(599, 800), true, 200), QRectF(0, 600, 599, 200));
    EXPECT_EQ(twinShowerCardRect(QSizeF(1200, 800), false, 200), QRectF(405, 300, 390, 200));
    // Never taller than the area; the body scrolls inside.
    EXPECT_EQ(twinShowerCardRect(QSizeF(1200, 500), false, 900), QRectF(405, 0, 390, 500));
}

TEST(TwinShowerGeometry, RadiiBarrierAndEnterFrames)
{
    EXPECT_EQ(twinShowerRadii(true), (TwinShowerRadii{12, 12, 0, 0}));
    EXPECT_EQ(twinShowerRadii(false), (TwinShowerRadii{12, 12, 12, 12}));
    EXPECT_EQ(twinShowerRadii(true, TwinShowerRadii{4, 5, 6, 7}), (TwinShowerRadii{4, 5, 6, 7}));

    // The tolerance admits the rounding of a 16-bit colour channel but not of an 8-bit one: 0.72
    // kept in 8 bits would come back as 184 / 255 = 0.7216, off by 0.0016.
    EXPECT_NEAR(twinShowerBarrierColor(ThemeBrightness::dark).alphaF(), 0.72, 1e-4);
    EXPECT_NEAR(twinShowerBarrierColor(ThemeBrightness::light).alphaF(), 0.4, 1e-4);

    // Time is clamped to 0..1, so -1 gives the first frame: 20 lower, at 95 percent size and fully
    // transparent.
    const TwinShowerEnterFrame start = twinShowerEnterFrame(-1, true, QSizeF(400, 200));
    EXPECT_DOUBLE_EQ(start.offsetY, 20);
    EXPECT_DOUBLE_EQ(start.scale, 0.95);
    EXPECT_DOUBLE_EQ(start.opacity, 0);
    EXPECT_EQ(start.origin, QPointF(200, 200)); // bottom centre when docked
    // Scaled about the bottom centre, then moved down: the bottom edge starts 20 below.
    EXPECT_EQ(start.transform().map(QPointF(200, 200)), QPointF(200, 220));

    const TwinShowerEnterFrame middle = twinShowerEnterFrame(0.5, false, QSizeF(400, 200));
    EXPECT_NEAR(middle.t, 0.8024, 1e-3); // the "ease" curve runs ahead of time
    EXPECT_EQ(middle.origin, QPointF(200, 100));

    const TwinShowerEnterFrame end = twinShowerEnterFrame(2, false, QSizeF(400, 200));
    EXPECT_DOUBLE_EQ(end.offsetY, 0);
    EXPECT_DOUBLE_EQ(end.scale, 1);
    EXPECT_DOUBLE_EQ(end.opacity, 1);
    EXPECT_TRUE(end.transform().isIdentity());
}

// A window with a page, and sheets opened over it.
class TwinShowerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window_ = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window_.get());
        page_ = new QPushButton(QStringLiteral("page"), window_.get());
        column->addWidget(page_);
        resizeWindow(1200, 800);
        window_->show();
    }

    void resizeWindow(int w, int h)
    {
        window_->resize(w, h);
        QCoreApplication::processEvents();
    }

    // Through the window system, so the press lands on whatever is on top there.
    void tapWindow(QPoint at) { QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, at); }

    // The topmost open sheet; closed ones linger hidden until the loop deletes them.
    TwinShowerRoute *route() const
    {
        // Children are listed in the order they were added, so walking from the back meets the
        // latest sheet first. This matters when one sheet is opened over another.
        const QList<TwinShowerRoute *> routes = window_->findChildren<TwinShowerRoute *>();
        for (auto it = routes.rbegin(); it != routes.rend(); ++it)
            if (!(*it)->isHidden())
                return *it;
        return nullptr;
    }

    static TwinShowerSpec confirmSpec(TwinShowerRoute &)
    {
        // The widgets are made without a parent and handed over through the spec. Only the confirm
        // button is connected: it pops the sheet it sits in with true, which becomes the task's
        // result.
        TwinShowerSpec spec;
        spec.title = QStringLiteral("删除聊天记录？");
        auto *body = new QLabel(QStringLiteral("删除后无法恢复。"));
        body->setObjectName(QStringLiteral("sheetBody"));
        spec.content = body;
        auto *ok = new QPushButton(QStringLiteral("删除"));
        ok->setObjectName(QStringLiteral("sheetConfirm"));
        QObject::connect(ok, &QPushButton::clicked, ok, [ok] { TwinShower::popNearest(ok, true); });
        spec.actions = {new QPushButton(QStringLiteral("取消")), ok};
        spec.showClose = true;
        return spec;
    }

    QCoro::Task<QVariant> open(TwinShowerOptions options = {})
    {
        // An option left unset becomes off, while an explicit true is kept, which the motion test
        // relies on.
        if (!options.motion)
            options.motion = false;
        return TwinShower::show(page_, ovixSnowTheme(), &TwinShowerTest::confirmSpec, options);
    }

    std::unique_ptr<QWidget> window_;
    QPushButton *page_ = nullptr;
};

TEST_F(TwinShowerTest, PlacementFollowsTheWindowWidthWhenOpened)
{
    struct Case
    {
        int width;
        bool docked;
        int cardWidth;
    };
    const Case cases[] = {{599, true, 599}, {600, false, 390}, {1200, false, 390}, {360, true, 360}};
    for (const Case &c : cases) {
        resizeWindow(c.width, 700);
        QCoro::Task<QVariant> task = open();
        TwinShowerRoute *sheet = route();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->docked(), c.docked) << c.width;
        const QRect card = sheet->card()->geometry();
        EXPECT_EQ(card.width(), c.cardWidth) << c.width;
        EXPECT_EQ(sheet->card()->radii(), twinShowerRadii(c.docked)) << c.width;
        // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge. A
        // centred card at width 600 starts at (600 - 390) / 2 = 105.
        if (c.docked)
            EXPECT_EQ(card.bottom() + 1, 700) << c.width;
        else
            EXPECT_EQ(card.left(), (c.width - 390) / 2) << c.width;
        // Popping without a value ends the task with an invalid QVariant. The events run
        // afterwards let the closed sheet be deleted before the next width is tried.
        sheet->pop();
        EXPECT_FALSE(test::runTask(std::move(task)).isValid());
        QCoreApplication::processEvents();
    }
}

TEST_F(TwinShowerTest, PlacementStaysWhenTheWindowIsResized)
{
    resizeWindow(800, 700);
    QCoro::Task<QVariant> task = open();
    // A sheet opened at 500 would dock; this one was opened at 800 and must stay centred, with its
    // card still 390 wide.
    resizeWindow(500, 700);
    EXPECT_FALSE(route()->docked());
    EXPECT_EQ(route()->card()->width(), 390);
    resizeWindow(300, 700);
    EXPECT_EQ(route()->card()->width(), 300); // the width still follows the room
    route()->pop();
    test::runTask(std::move(task));
}

TEST_F(TwinShowerTest, ResultsFromActionsBarrierCloseAndBack)
{
    {
        // Confirming is the one way here that yields a value. The barrier, the close button and
        // Escape give an invalid QVariant, so a caller cannot tell those three apart.
        QCoro::Task<QVariant> task = open();
        QTest::mouseClick(route()->findChild<QPushButton *>(QStringLiteral("sheetConfirm")), Qt::LeftButton);
        EXPECT_EQ(test::runTask(std::move(task)), QVariant(true));
    }
    {
        QCoro::Task<QVariant> task = open();
        // The centred card starts at x = 405 in this 1200-wide window, so (5, 5) is on the
        // barrier.
        tapWindow(QPoint(5, 5));
        EXPECT_FALSE(test::runTask(std::move(task)).isValid());
    }
    {
        QCoro::Task<QVariant> task = open();
        QTest::mouseClick(route()->card()->closeButton(), Qt::LeftButton);
        EXPECT_FALSE(test::runTask(std::move(task)).isValid());
    }
    {
        QCoro::Task<QVariant> task = open();
        QTest::keyClick(route(), Qt::Key_Escape);
        EXPECT_FALSE(test::runTask(std::move(task)).isValid());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(route(), nullptr);
}

TEST_F(TwinShowerTest, PressesOnTheCardOrThePageBelowDoNotClose)
{
    QCoro::Task<QVariant> task = open();
    TwinShowerRoute *sheet = route();
    int pagePresses = 0;
    QObject::connect(page_, &QPushButton::clicked, page_, [&pagePresses] { ++pagePresses; });
    QTest::mouseClick(sheet->card(), Qt::LeftButton, {}, QPoint(sheet->card()->width() / 2, 40));
    // The middle of the page lies behind the centred card. The press goes through the window, so
    // it must stop at the card and reach neither the page nor the barrier.
    tapWindow(page_->geometry().center());
    EXPECT_EQ(pagePresses, 0);
    EXPECT_EQ(route(), sheet);
    EXPECT_TRUE(sheet->isVisible());
    sheet->pop();
    test::runTask(std::move(task));
}

TEST_F(TwinShowerTest, NotDismissibleBarrierStaysButCloseStillCloses)
{
    TwinShowerOptions options;
    options.barrierDismissible = false;
    QCoro::Task<QVariant> task = open(options);
    TwinShowerRoute *sheet = route();
    tapWindow(QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(route(), sheet);
    EXPECT_TRUE(sheet->isVisible());
    QTest::mouseClick(sheet->card()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(test::runTask(std::move(task)).isValid());
}

TEST_F(TwinShowerTest, EscapeFromAFieldInsideGoesBackUnlessTheSheetRefuses)
{
    const auto formSpec = [](TwinShowerRoute &) {
        TwinShowerSpec spec;
        auto *field = new QLineEdit;
        field->setObjectName(QStringLiteral("sheetField"));
        spec.content = field;
        return spec;
    };
    TwinShowerOptions stays;
    stays.backCloses = false;
    stays.motion = false;
    TwinShowerRoute *held = TwinShower::open(page_, ovixSnowTheme(), formSpec, stays);
    // The key is sent to the field, so Escape has to travel from the child up to the sheet. With
    // backCloses off the sheet must ignore it, yet a direct pop still closes it.
    QTest::keyClick(held->findChild<QLineEdit *>(QStringLiteral("sheetField")), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(held->isVisible());
    held->pop();

    TwinShowerOptions normal;
    normal.motion = false;
    QCoro::Task<QVariant> task = TwinShower::show(page_, ovixSnowTheme(), formSpec, normal);
    QTest::keyClick(route()->findChild<QLineEdit *>(QStringLiteral("sheetField")), Qt::Key_Escape);
    EXPECT_FALSE(test::runTask(std::move(task)).isValid());
}

TEST_F(TwinShowerTest, ClosingTheWindowEndsTheSheetWithNoResult)
{
    QCoro::Task<QVariant> task = open();
    // Destroys the page and the sheet while the task is still pending; the task must then end
    // without a value instead of waiting for a pop.
    window_.reset();
    EXPECT_FALSE(test::runTask(std::move(task)).isValid());
}

TEST_F(TwinShowerTest, MotionPlaysOnlyWhenAllowedAndClosingIsInstant)
{
    {
        TwinShowerOptions still;
        still.motion = false;
        QCoro::Task<QVariant> task = open(still);
        EXPECT_FALSE(route()->animating());
        EXPECT_EQ(route()->enterAnimation(), nullptr);
        EXPECT_TRUE(route()->card()->isVisible());
        EXPECT_DOUBLE_EQ(route()->enterValue(), 1);
        route()->pop();
        test::runTask(std::move(task));
    }
    TwinShowerOptions moving;
    moving.motion = true;
    QCoro::Task<QVariant> task = open(moving);
    TwinShowerRoute *sheet = route();
    ASSERT_TRUE(sheet->animating());
    EXPECT_EQ(sheet->enterAnimation()->duration(), 300);
    EXPECT_EQ(sheet->enterAnimation()->objectName(), QStringLiteral("twinShowerEnter"));
    EXPECT_FALSE(sheet->card()->isVisible()); // its picture rises in its place
    // The picture is taken with the body laid out: no scroll bar for content that fits.
    EXPECT_EQ(qobject_cast<QScrollArea *>(sheet->card()->body())->viewport()->width(), sheet->card()->width());
    // The value is plain time, 150 / 300 = 0.5. Easing belongs to the frame computation, which
    // turns 0.5 into about 0.80.
    sheet->enterAnimation()->setCurrentTime(150);
    EXPECT_DOUBLE_EQ(sheet->enterValue(), 0.5);
    sheet->enterAnimation()->setCurrentTime(300);
    EXPECT_FALSE(sheet->animating());
    EXPECT_TRUE(sheet->card()->isVisible());
    EXPECT_DOUBLE_EQ(sheet->enterValue(), 1);

    // Closing mid-opening hides at once.
    QCoro::Task<QVariant> second = open(moving);
    // The first sheet is still open, so the lookup must return the second one, on top of it. Both
    // tasks are run only after both sheets have been popped.
    TwinShowerRoute *opening = route();
    ASSERT_TRUE(opening->animating());
    opening->pop();
    EXPECT_FALSE(opening->isVisible());
    sheet->pop();
    test::runTask(std::move(second));
    test::runTask(std::move(task));
}

TEST_F(TwinShowerTest, HeaderBodyAndActionsAreBuiltAsAsked)
{
    // No title with the close button: a 44-high empty cell keeps the button at the top right.
    const auto closeOnly = [](TwinShowerRoute &) {
        TwinShowerSpec spec;
        spec.showClose = true;
        spec.content = new QListWidget;
        return spec;
    };
    TwinShowerOptions options;
    options.motion = false;
    TwinShowerRoute *sheet = TwinShower::open(page_, ovixSnowTheme(), closeOnly, options);
    TwinShowerCard *card = sheet->card();
    ASSERT_NE(card->header(), nullptr);
    // 12 above the cell, 44 for the cell and 4 below it make 60.
    EXPECT_EQ(card->header()->height(), 12 + 44 + 4);
    const QRect close = card->closeButton()->geometry();
    EXPECT_EQ(close.size(), QSize(44, 44));
    EXPECT_EQ(close.right() + 1, card->width() - 8);
    EXPECT_EQ(close.top(), 12);
    // A list already scrolls: it is not put in a second scroll region.
    auto *list = card->findChild<QListWidget *>();
    for (QWidget *w = list->parentWidget(); w != card; w = w->parentWidget())
        EXPECT_EQ(qobject_cast<QScrollArea *>(w), nullptr);
    // No actions were given, so no bar is made; code that uses the bar has to allow for null.
    EXPECT_EQ(card->actionsBar(), nullptr);
    sheet->pop();

    // Content that fits is shown whole, with nothing to scroll.
    TwinShowerRoute *fitting = TwinShower::open(page_, ovixSnowTheme(), &TwinShowerTest::confirmSpec, options);
    QCoreApplication::processEvents();
    auto *body = qobject_cast<QScrollArea *>(fitting->card()->body());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->verticalScrollBar()->maximum(), 0);
    // Header and actions get exactly the height they need at the card's width of 390, so wrapped
    // text is neither cut off nor followed by spare space.
    EXPECT_EQ(fitting->card()->header()->height(), fitting->card()->header()->layout()->totalHeightForWidth(390));
    EXPECT_EQ(fitting->card()->actionsBar()->height(), fitting->card()->actionsBar()->heightForWidth(390));
    fitting->pop();

    // Plain content scrolls inside the card when the window is too short for it.
    const auto tall = [](TwinShowerRoute &) {
        TwinShowerSpec spec;
        auto *label = new QLabel(QStringLiteral("x"));
        // 2000 cannot fit in the 800-high window, so the card is cut to 800. The actions stay at
        // its bottom edge and the body alone gives up height.
        label->setMinimumHeight(2000);
        spec.content = label;
        spec.actions = {new QPushButton(QStringLiteral("好"))};
        return spec;
    };
    TwinShowerRoute *scrolling = TwinShower::open(page_, ovixSnowTheme(), tall, options);
    EXPECT_EQ(scrolling->card()->height(), 800);
    EXPECT_NE(qobject_cast<QScrollArea *>(scrolling->card()->body()), nullptr);
    EXPECT_EQ(scrolling->card()->actionsBar()->geometry().bottom() + 1, 800);
    EXPECT_LT(scrolling->card()->body()->height(), 800);
    scrolling->pop();
}

TEST(TwinShowerActions, RightAlignedRowThatWrapsIntoAColumn)
{
    const OvixTheme theme = ovixSnowTheme();
    auto *a = new QPushButton(QStringLiteral("取消"));
    auto *b = new QPushButton(QStringLiteral("确定"));
    a->setFixedSize(80, 36);
    b->setFixedSize(100, 36);
    TwinShowerActionsBar bar(theme, {a, b});
    // Qt holds back resize events for a hidden widget, so the bar is shown before its size is set
    // and the button places are read.
    bar.show();
    bar.resize(390, bar.heightForWidth(390));
    EXPECT_EQ(bar.height(), 8 + 36 + 16);
    // Placed from the right edge: b starts at 390 - 16 - 100 = 274, and a at 274 - 8 - 80 = 186.
    EXPECT_EQ(b->geometry(), QRect(390 - 16 - 100, 8, 100, 36));
    EXPECT_EQ(a->geometry(), QRect(390 - 16 - 100 - 8 - 80, 8, 80, 36));
    // 16 + 80 + 8 + 100 + 16 = 220: one pixel less wraps.
    EXPECT_FALSE(bar.wraps(220));
    EXPECT_TRUE(bar.wraps(219));
    bar.resize(219, bar.heightForWidth(219));
    // Stacked in the given order with 8 between them, 104 in all. The second button starts at 52
    // and keeps the right margin of 16.
    EXPECT_EQ(bar.height(), 8 + 36 + 8 + 36 + 16);
    EXPECT_EQ(a->geometry().top(), 8);
    EXPECT_EQ(b->geometry().top(), 8 + 36 + 8);
    EXPECT_EQ(b->geometry().right() + 1, 219 - 16);
}

TEST_F(TwinShowerTest, Snapshots)
{
    struct Shot
    {
        QSize window;
        OvixTheme theme;
        const char *file;
    };
    const Shot shots[] = {{QSize(480, 720), ovixSnowTheme(), "kit_sheet_docked.png"},
                          {QSize(1000, 640), ovixSnowTheme(), "kit_sheet_centred.png"},
                          {QSize(1000, 640), ovixDarkTheme(), "kit_sheet_centred_dark.png"}};
    for (const Shot &shot : shots) {
        // The window takes the palette of the sheet's theme and auto fill paints its background
        // with it, so page and sheet match in the picture.
        window_->setPalette(shot.theme.qtPalette());
        window_->setAutoFillBackground(true);
        resizeWindow(shot.window.width(), shot.window.height());
        TwinShowerOptions options;
        options.motion = false;
        TwinShowerRoute *sheet = TwinShower::open(page_, shot.theme, &TwinShowerTest::confirmSpec, options);
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::shotShowsContent(*window_, QString::fromLatin1(shot.file)));
        sheet->pop();
        QCoreApplication::processEvents();
    }
    // Halfway through the opening motion: risen most of the way, nearly opaque.
    window_->setPalette(ovixSnowTheme().qtPalette());
    TwinShowerOptions moving;
    moving.motion = true;
    TwinShowerRoute *opening = TwinShower::open(page_, ovixSnowTheme(), &TwinShowerTest::confirmSpec, moving);
    QCoreApplication::processEvents();
    // The time is set after the events have run, because the clock moves the animation on while
    // they are handled and the picture would then vary between runs.
    opening->enterAnimation()->setCurrentTime(TwinShowerMetrics::kOpenMillis / 4);
    EXPECT_TRUE(test::shotShowsContent(*window_, QStringLiteral("kit_sheet_opening.png")));
    opening->pop();
}

} // namespace
} // namespace orvane
