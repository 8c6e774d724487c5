/*
 * Drives the notice banner from a hand-fired notice center and a manual clock, so that rows
 * appear, expire and close without real waiting. A notice sent through the center reaches the
 * banner at once, which adds a row and starts its timer; advancing the clock past the row's time
 * removes it. Widgets are laid out and deleted through posted events, so the tests settle the
 * event queue before they look for rows or click them. The text label and the queue are also
 * tested on their own, and a last test takes pictures of the banner and its detail sheet in
 * several window sizes.
 */
#include "notices/banner/notice_banner.h"

#include "manual_time.h"
#include "notices/banner/notice_banner_queue.h"
#include "notices/banner/notice_banner_row.h"
#include "notices/banner/notice_banner_text.h"
#include "notices/notice_center.h"
#include "shot.h"
#include "shot_font.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <gtest/gtest.h>
#include <memory>

namespace orvane {
namespace {

using namespace std::chrono_literals;

// A notice center the test speaks for.
class HandNotices final : public NoticeCenterSignals
{
public:
    // Disposing just sets a flag here and does not stop send(), so a test that wants silence has
    // to switch the banner to another center.
    void dispose() override { disposed_ = true; }
    bool disposed() const override { return disposed_; }
    // The signal runs its same-thread receivers before it returns, which is why the tests can read
    // shown() straight after a send.
    void send(const NoticeEvent &event) { Q_EMIT notice(event); }

private:
    bool disposed_ = false;
};

// The id of a custom notice is built from sender, time and text. With sender and default time
// fixed, two calls with the same text give the same id, so tests that need separate rows use
// separate texts.
NoticeEvent custom(const QString &text, qint64 time = 1)
{
    return customNoticeEvent(text, QStringLiteral("sys"), time);
}

// A broadcast's id comes from its number, not from its text.
NoticeEvent broadcast(const QString &text, qint64 id)
{
    return broadcastNoticeEvent(text, id, QStringLiteral("sys"), 1);
}

// The kind "notice" together with a whole, non-zero notice_id is what fills opsNoticeId.
NoticeEvent opsNotice()
{
    return customNoticeEvent(QStringLiteral(R"({"kind":"notice","notice_id":7,"title":"维护","text":"今晚维护"})"),
                             QStringLiteral("sys"), 1);
}

// A layout asks its parent's for room a round later: a few rounds place everything.
void settleLayouts()
{
    // Just the layout requests are delivered, so deferred deletes stay queued and widgets on their
    // way out still exist afterwards.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

QStringList idsOf(const QList<NoticeEvent> &events)
{
    QStringList ids;
    for (const NoticeEvent &event : events)
        ids.append(event.id);
    return ids;
}

// A banner at the top of a phone-sized window, over the center and timers of the test.
class NoticeBannerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window_.resize(420, 860);
        auto *column = new QVBoxLayout(&window_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // The window owns the banner through its parent; banner_ is a plain pointer to it.
        banner_ = new NoticeBanner(&notices_, theme_, {}, time_, &window_);
        column->addWidget(banner_);
        // The stretch takes the height that is left over, so the banner keeps the height its rows
        // need.
        column->addStretch(1);
        window_.show();
    }

    // Rows are found by object name. A widget released with deleteLater stays a child until its
    // deferred delete runs, so call settle() before expecting null here.
    QWidget *row(const NoticeEvent &event) const
    {
        return banner_->findChild<QWidget *>(QStringLiteral("notice-item-") + event.id);
    }
    QAbstractButton *closeOf(const NoticeEvent &event) const
    {
        return banner_->findChild<QAbstractButton *>(QStringLiteral("notice-close-") + event.id);
    }
    void settle()
    {
        settleLayouts();
        // Deferred deletes need naming explicitly: outside a running event loop they would
        // otherwise stay queued. They go after the layout rounds, which may still touch the old
        // widgets.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Settles first so that the row has its final height before the click lands at half of it.
    // Returns null when the notice has no row, or when the click opened no sheet.
    TwinShowerRoute *tapRow(const NoticeEvent &event)
    {
        settle();
        QWidget *target = row(event);
        if (!target)
            return nullptr;
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(20, target->height() / 2));
        TwinShowerRoute *sheet = banner_->detailDialog();
        // At rest at once, so the picture shows the card rather than its rise.
        if (sheet && sheet->enterAnimation())
            sheet->enterAnimation()->setCurrentTime(sheet->enterAnimation()->duration());
        return sheet;
    }

    // The declaration order matters: members are destroyed in reverse, so window_ goes first and
    // takes the banner with it while the center and the timers it uses still exist.
    OvixTheme theme_ = ovixSnowTheme();
    test::ManualTime time_;
    HandNotices notices_;
    QWidget window_;
    NoticeBanner *banner_ = nullptr;
};

TEST_F(NoticeBannerTest, FourCustomNoticesInASecondKeepTheNewestThreeForEightSecondsEach)
{
    QList<NoticeEvent> sent;
    for (int i = 0; i < 4; ++i) {
        // Waiting before each notice but the first puts the arrivals at 0, 300, 600 and 900 ms.
        if (i > 0)
            time_.advance(300ms);
        sent.append(custom(QStringLiteral("第%1条").arg(i + 1)));
        notices_.send(sent.last());
    }
    // The oldest left as the fourth came, and its time with it.
    EXPECT_EQ(idsOf(banner_->shown()), (QStringList{sent[1].id, sent[2].id, sent[3].id}));
    settle();
    EXPECT_EQ(row(sent[0]), nullptr);
    // Three timers for three rows shows that the row pushed out had its timer cancelled, not left
    // to fire later.
    EXPECT_EQ(time_.activeTimers(), 3);

    // Now 900 ms after the first: each of the others leaves exactly 8 s after it came.
    for (int i = 1; i < 4; ++i) {
        // The second notice came at 300 ms and is due at 8300. From 900 the first wait is 7399 ms,
        // ending at 8299 with the row still up; one more millisecond removes it. The later ones
        // are due 300 ms apart, so they wait 299 and then 1.
        time_.advance(i == 1 ? 8300ms - 900ms - 1ms : 300ms - 1ms);
        EXPECT_NE(row(sent[i]), nullptr) << i;
        time_.advance(1ms);
        settle();
        EXPECT_EQ(row(sent[i]), nullptr) << i;
        EXPECT_EQ(banner_->shown().size(), 3 - i);
    }
    EXPECT_FALSE(banner_->isVisible());
    // An empty banner gives its space back to the layout instead of leaving a gap.
    EXPECT_EQ(banner_->height(), 0);
}

TEST_F(NoticeBannerTest, TheSameNoticeAgainWhileShownIsIgnoredAndKeepsItsTime)
{
    const NoticeEvent first = custom(QStringLiteral("一次"));
    notices_.send(first);
    time_.advance(5s);
    notices_.send(first);
    EXPECT_EQ(banner_->shown().size(), 1);
    // 8 s minus the 5 s already spent leaves 3 s. Had the repeat restarted the timer, this would
    // read 8000.
    EXPECT_EQ(time_.nextDueIn(), 3000ms);
    time_.advance(3s);
    EXPECT_TRUE(banner_->shown().isEmpty());
    // Once gone, it may come again with a time of its own.
    notices_.send(first);
    EXPECT_EQ(banner_->shown().size(), 1);
    EXPECT_EQ(time_.nextDueIn(), 8000ms);
}

TEST_F(NoticeBannerTest, EachKindStaysItsOwnTimeUnlessClosed)
{
    struct Case
    {
        const char *name;
        NoticeEvent event;
        std::chrono::milliseconds shown;
    };
    // The two lengths differ so that a banner using one time for both kinds fails here.
    const QList<Case> cases = {
        {"broadcast", broadcast(QStringLiteral("全员广播"), 41), 12s},
        {"custom", custom(QStringLiteral("系统消息")), 8s},
    };
    for (const Case &c : cases) {
        notices_.send(c.event);
        // Stopping 1 ms short and then taking the last one pins the exact moment, so a time too
        // short fails the first check and one too long the second.
        time_.advance(c.shown - 1ms);
        EXPECT_EQ(banner_->shown().size(), 1) << c.name;
        time_.advance(1ms);
        EXPECT_TRUE(banner_->shown().isEmpty()) << c.name;

        // Closed, it goes at once and its time stops.
        notices_.send(c.event);
        // The same event can be sent again because its first row has expired; repeats are ignored
        // just while shown. Settling places the new row's close button before it is clicked.
        settle();
        QAbstractButton *close = closeOf(c.event);
        ASSERT_NE(close, nullptr) << c.name;
        EXPECT_EQ(close->toolTip(), QStringLiteral("关闭"));
        QTest::mouseClick(close, Qt::LeftButton);
        EXPECT_TRUE(banner_->shown().isEmpty()) << c.name;
        EXPECT_EQ(time_.activeTimers(), 0) << c.name;
        settle();
        EXPECT_EQ(row(c.event), nullptr) << c.name;
        EXPECT_FALSE(banner_->isVisible()) << c.name;
    }
}

TEST_F(NoticeBannerTest, AnOperationsNoticeNeverShows)
{
    const NoticeEvent ops = opsNotice();
    // Without this the test could pass for the wrong reason, with an event that was never
    // recognised as an operations notice.
    ASSERT_TRUE(ops.opsNoticeId.has_value());
    notices_.send(ops);
    settle();
    EXPECT_TRUE(banner_->shown().isEmpty());
    EXPECT_EQ(row(ops), nullptr);
    EXPECT_EQ(time_.activeTimers(), 0);
    EXPECT_FALSE(banner_->isVisible());
    EXPECT_EQ(banner_->sizeHint().height(), 0);
}

TEST_F(NoticeBannerTest, RowsStackOldestOnTopAndTheBannerFitsThem)
{
    const NoticeEvent a = custom(QStringLiteral("甲"), 1);
    const NoticeEvent b = broadcast(QStringLiteral("乙"), 2);
    notices_.send(a);
    settle();
    // The height of a single row is the baseline that the second row has to exceed.
    const int oneRow = banner_->height();
    EXPECT_GT(oneRow, 0);
    EXPECT_EQ(banner_->width(), window_.width());
    notices_.send(b);
    settle();
    EXPECT_TRUE(banner_->isVisible());
    EXPECT_GT(banner_->height(), oneRow);
    EXPECT_EQ(banner_->height(), banner_->heightForWidth(banner_->width()));
    ASSERT_NE(row(a), nullptr);
    ASSERT_NE(row(b), nullptr);
    // Both positions are mapped to the banner, since coordinates relative to different parents
    // could not be compared.
    EXPECT_LT(row(a)->mapTo(banner_, QPoint()).y(), row(b)->mapTo(banner_, QPoint()).y());
    auto *text = banner_->findChild<NoticeBannerText *>(QStringLiteral("notice-text-") + b.id);
    ASSERT_NE(text, nullptr);
    // The label's full text is the title, two spaces and the notice text, before any cutting.
    EXPECT_EQ(text->fullText(), QStringLiteral("公告  乙"));
}

TEST_F(NoticeBannerTest, ItListensOnlyToTheCenterItWasLastGiven)
{
    HandNotices other;
    banner_->setNotices(&other);
    notices_.send(custom(QStringLiteral("旧的")));
    EXPECT_TRUE(banner_->shown().isEmpty());
    other.send(custom(QStringLiteral("新的")));
    EXPECT_EQ(banner_->shown().size(), 1);
    banner_->setNotices(nullptr);
    other.send(custom(QStringLiteral("又一条")));
    // Giving no center stops new notices but leaves the row already shown in place.
    EXPECT_EQ(banner_->shown().size(), 1);

    // A center that goes before the banner leaves nothing behind to cancel.
    auto gone = std::make_unique<HandNotices>();
    banner_->setNotices(gone.get());
    gone.reset();
    banner_->setNotices(&notices_);
    notices_.send(custom(QStringLiteral("回来了")));
    // No time has passed, so the row from the second center is still up beside the new one.
    EXPECT_EQ(banner_->shown().size(), 2);
}

TEST_F(NoticeBannerTest, ARowOpensTheNoticeWhoseCopyTakesTheTextAndWhoseTimeRunsOn)
{
    const NoticeEvent event = broadcast(QStringLiteral("服务器将于今晚 23:00 升级维护"), 9);
    notices_.send(event);
    time_.advance(2s);
    // A guarded pointer, because closing deletes the sheet and the test checks that it became
    // null.
    QPointer<TwinShowerRoute> sheet = tapRow(event);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_NE(sheet->card()->header(), nullptr);
    QStringList texts;
    for (QLabel *label : sheet->card()->header()->findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("公告"))) << texts.join(u'|').toStdString();
    auto *body = sheet->findChild<NoticeDetailBody *>();
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->plainText(), nullptr);
    EXPECT_EQ(body->plainText()->text(), event.text);

    // Cleared first so that the text found afterwards can have come from the click alone.
    QApplication::clipboard()->clear();
    auto *copy = sheet->findChild<OvixButton *>(QStringLiteral("notice-dialog-copy"));
    ASSERT_NE(copy, nullptr);
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), event.text);
    EXPECT_FALSE(sheet.isNull());
    // Opening did not dismiss the row: it leaves on its own time with the sheet still open.
    EXPECT_EQ(banner_->shown().size(), 1);
    // 2 s have passed already, so 10 more reach the 12 s of a broadcast and the row goes. The
    // second copy below then shows that the sheet holds the text without needing the row.
    time_.advance(10s);
    settle();
    EXPECT_TRUE(banner_->shown().isEmpty());
    ASSERT_FALSE(sheet.isNull());
    QApplication::clipboard()->clear();
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), event.text);

    auto *close = sheet->findChild<OvixButton *>(QStringLiteral("notice-dialog-close"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    settle();
    EXPECT_TRUE(sheet.isNull());
    // The banner must forget a closed sheet; a stale pointer here would lead to a deleted widget.
    EXPECT_EQ(banner_->detailDialog(), nullptr);
}

TEST_F(NoticeBannerTest, TheBannerGoingWithItsSheetOpenTakesTheSheetAndTimersWithIt)
{
    const NoticeEvent event = custom(QStringLiteral("正在查看"));
    notices_.send(event);
    notices_.send(broadcast(QStringLiteral("另一条"), 3));
    QPointer<TwinShowerRoute> sheet = tapRow(event);
    ASSERT_NE(sheet, nullptr);
    QPointer<OvixButton> copy = sheet->findChild<OvixButton *>(QStringLiteral("notice-dialog-copy"));
    delete banner_;
    banner_ = nullptr;
    // Checked before settling: the timers have to end with the banner itself, not in a later event
    // turn, or one could fire into a deleted object.
    EXPECT_EQ(time_.activeTimers(), 0);
    settle();
    EXPECT_TRUE(sheet.isNull());
    EXPECT_TRUE(copy.isNull());
    // Nothing listens any more: a later notice touches nothing.
    notices_.send(custom(QStringLiteral("之后")));
    // 20 s is longer than both the 8 s and the 12 s row times, so a timer left behind would fire
    // now.
    time_.advance(20s);
}

TEST(NoticeBannerText, CutsAfterThreeLinesWithAnEllipsis)
{
    const OvixTheme theme = ovixSnowTheme();
    struct Case
    {
        const char *name;
        QString text;
        bool elided;
        int lines;
    };
    // Line breaks count as well as wrapping. The third case mixes \n, \r\n and \r into four short
    // lines, so it is cut after three although no line is wide.
    const QList<Case> cases = {
        {"short", QStringLiteral("今晚维护"), false, 1},
        {"long", QString(QStringLiteral("系统将进行例行维护，期间消息可能延迟送达。")).repeated(6), true, 3},
        {"many line breaks", QStringLiteral("一\n二\r\n三\r四"), true, 3},
        {"three lines", QStringLiteral("一\n二"), false, 2},
    };
    for (const Case &c : cases) {
        // The label is never shown: its measurements take the width as an argument, so 300 applies
        // without a layout.
        NoticeBannerText text(QStringLiteral("公告"), c.text, theme);
        EXPECT_EQ(text.elidedAt(300), c.elided) << c.name;
        EXPECT_EQ(text.lineCountAt(300), c.lines) << c.name;
        EXPECT_GT(text.heightForWidth(300), 0) << c.name;
    }
}

TEST(NoticeBannerQueue, DismissRemovesTheNoticeAndItsTimeAndIgnoresOthers)
{
    test::ManualTime time;
    int changes = 0;
    // The queue is declared after the clock and the counter it was given, so it is destroyed
    // before them.
    NoticeBannerQueue queue(time, [&changes] { ++changes; });
    const NoticeEvent a = custom(QStringLiteral("a"));
    ASSERT_TRUE(queue.arrive(a));
    EXPECT_TRUE(queue.timing(a.id));
    queue.dismiss(QStringLiteral("custom:none"));
    // The one change is the arrival; dismissing an id that is not shown calls nothing back.
    EXPECT_EQ(changes, 1);
    queue.dismiss(a.id);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(queue.shows(a.id));
    EXPECT_FALSE(queue.timing(a.id));
    EXPECT_EQ(time.activeTimers(), 0);
}

// Pictures to look at: three rows (one cut) at phone and desktop widths, and the open sheet.
TEST(NoticeBannerShots, ThreeRowsAndTheSheet)
{
    test::ShotFont font;
    struct Case
    {
        const char *name;
        OvixTheme theme;
        QSize window;
    };
    const QList<Case> cases = {
        {"phone", ovixSnowTheme(), {420, 860}},
        {"desktop", ovixSnowTheme(), {960, 640}},
        {"dark", ovixDarkTheme(), {420, 860}},
        // The notice no longer fits: it scrolls inside the sheet.
        {"short", ovixSnowTheme(), {420, 260}},
    };
    for (const Case &c : cases) {
        test::ManualTime time;
        HandNotices notices;
        QWidget window;
        window.resize(c.window);
        // A plain widget window needs its background filled from the theme, or the dark pictures
        // would show the default colour around the rows.
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, c.theme.colours().pageBg);
        window.setPalette(palette);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto *banner = new NoticeBanner(&notices, c.theme, {}, time, &window);
        column->addWidget(banner);
        column->addStretch(1);
        window.show();
        // Repeated five times so that it passes three lines even at the desktop width of 960.
        const NoticeEvent longOne = custom(
            QString(QStringLiteral("本周六凌晨 2:00 至 6:00 进行服务器升级，期间消息可能延迟送达，请提前保存未发送的内容。"))
                .repeated(5));
        notices.send(broadcast(QStringLiteral("新版本已发布，欢迎更新体验。"), 5));
        notices.send(longOne);
        notices.send(custom(QStringLiteral("<b>不是加粗</b> & 原样显示")));
        settleLayouts();
        auto *cut = banner->findChild<NoticeBannerText *>(QStringLiteral("notice-text-") + longOne.id);
        ASSERT_NE(cut, nullptr);
        // Measured at the width the layout really gave, so the layouts have to be settled first.
        EXPECT_TRUE(cut->elidedAt(cut->width())) << c.name;
        EXPECT_TRUE(test::shotShowsContent(*banner, QStringLiteral("notice_banner_%1.png").arg(QLatin1String(c.name))));

        QWidget *row = banner->findChild<QWidget *>(QStringLiteral("notice-item-") + longOne.id);
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 10));
        TwinShowerRoute *sheet = banner->detailDialog();
        ASSERT_NE(sheet, nullptr);
        if (sheet->enterAnimation())
            sheet->enterAnimation()->setCurrentTime(sheet->enterAnimation()->duration());
        settleLayouts();
        const QString sheetShot = QStringLiteral("notice_banner_%1_sheet.png").arg(QLatin1String(c.name));
        EXPECT_TRUE(test::shotShowsContent(window, sheetShot));
        // A bar only where the notice does not fit.
        auto *scroll = sheet->card()->findChild<QScrollArea *>();
        ASSERT_NE(scroll, nullptr);
        // 400 parts the window heights: 260 needs a bar, while 640 and 860 show the whole notice
        // without one.
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), c.window.height() < 400) << c.name;
    }
}

} // namespace
} // namespace orvane
