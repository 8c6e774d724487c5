// The stickers page as shown, over the development server: its states, the removal question
// from a long press or a right click, reloads from F5 and the wheel, and the limit.
#include "stickers_fixture.h"

#include "shot.h"
#include "shot_font.h"
#include "stickers/my_stickers_page.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_pull_refresh.h"
#include "ui/kit/ovix_toast.h"
#include "ui/kit/twin_shower.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTest>
#include <QWheelEvent>

namespace orvane::test {
namespace {

// Pictures drawn by the test instead of fetched: a disc whose hue follows the address.
QCoro::Task<QImage> pagePicture(QString url)
{
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The remainder keeps the hue within 0 to 359, the range fromHsv takes, and gives the same
    // address the same colour.
    painter.setBrush(QColor::fromHsv(int(qHash(url) % 360), 160, 220));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(8, 8, 80, 80));
    co_return image;
}

class MyStickersPageTest : public StickersServerTest
{
protected:
    // The page goes first because it works with the server, clock and catalog of the base fixture.
    // Left to the destructor, it would outlive the base TearDown.
    void TearDown() override
    {
        page.reset();
        StickersServerTest::TearDown();
    }

    // The page's timers run on the manual clock, so a long press elapses only when a test advances
    // it. The first load is still under way when this returns; tests that need its result call
    // settled() next.
    void open(bool start = true)
    {
        MyStickersPageOptions options;
        options.timers = &time;
        options.pictures = &pagePicture;
        options.start = start;
        page = std::make_unique<MyStickersPage>(inputs(), ovixSnowTheme(), options);
        page->resize(420, 640);
        page->show();
        QApplication::processEvents();
    }

    // True once the first load has ended, whether it brought stickers or an error, so callers
    // still have to check which one is shown.
    bool settled()
    {
        return spinUntil([&] { return !page->state().loading(); });
    }

    // Searches the widgets of the whole application, not just the page's children, so a question
    // shown in its own window is found too. Hidden widgets are skipped: a nullptr means that
    // nothing visible has this name and type.
    template<typename T = QWidget>
    T *find(const QString &key) const
    {
        for (QWidget *w : QApplication::allWidgets())
            if (w->objectName() == key && w->isVisible())
                if (auto *typed = dynamic_cast<T *>(w))
                    return typed;
        return nullptr;
    }

    QWidget *cell(qint64 id) const { return find(QStringLiteral("sticker-cell-") + QString::number(id)); }

    void click(QWidget *target)
    {
        // An ASSERT leaves only this helper. The calling test records the failure but runs on.
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        QApplication::processEvents();
    }

    // Either answer closes the question, so the wait is for the confirm button to vanish, even
    // after a cancel. Only then can the next question be told from this one.
    void answerQuestion(const char *key)
    {
        auto *button = find<OvixButton>(QString::fromLatin1(key));
        ASSERT_NE(button, nullptr) << key;
        click(button);
        ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("stickers-delete-confirm")) == nullptr; }));
    }

    QString toastText() const
    {
        const auto toasts = page->findChildren<OvixToast *>();
        return toasts.isEmpty() ? QString() : toasts.last()->text();
    }

    std::unique_ptr<MyStickersPage> page;
};

TEST_F(MyStickersPageTest, RemovingByRightClickOrLongPressAsksFirstAndTheLastLeavesTheInvitation)
{
    const ShotFont font;
    seedStickers(6);
    open();
    ASSERT_TRUE(settled());
    const QList<StickerItem> stickers = page->state().stickers();
    ASSERT_EQ(stickers.size(), 6);
    for (const StickerItem &sticker : stickers)
        EXPECT_NE(cell(sticker.id), nullptr) << sticker.id;
    QWidget *grid = find(QStringLiteral("stickers-grid"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(find(QStringLiteral("stickers-empty")), nullptr);
    // Every row is shown whole: the grid is as tall as its cells need.
    EXPECT_EQ(grid->height(), (StickerGridGeometry{grid->width(), 6}.height()));
    EXPECT_TRUE(grid->rect().contains(cell(stickers[5].id)->geometry()));
    // The first cell sits inside the padding, the fifth starts the second row.
    EXPECT_EQ(cell(stickers[0].id)->geometry().topLeft(), QPoint(12, 12));
    // Four cells fit in a row, so index 4 opens the second one. Its top is the 12 of padding, one
    // cell's height and a gap of 8.
    EXPECT_EQ(cell(stickers[4].id)->y(), 12 + cell(stickers[0].id)->height() + 8);
    QApplication::processEvents();
    EXPECT_TRUE(shotShowsContent(*page, QStringLiteral("stickers_grid.png")));

    // A right click asks; "取消" keeps the sticker.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    // The event goes straight to the cell and is handled before sendEvent returns; the events
    // processed next let the question appear.
    QApplication::sendEvent(cell(stickers[0].id), &menu);
    QApplication::processEvents();
    auto *text = find<QLabel>(QStringLiteral("stickers-delete-text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("仅从我的表情移除"));
    EXPECT_EQ(find<OvixButton>(QStringLiteral("stickers-delete-cancel"))->text(), QStringLiteral("取消"));
    EXPECT_EQ(find<OvixButton>(QStringLiteral("stickers-delete-confirm"))->text(), QStringLiteral("移除"));
    EXPECT_TRUE(shotShowsContent(*page, QStringLiteral("stickers_remove_question.png")));
    answerQuestion("stickers-delete-cancel");
    EXPECT_EQ(serverStickers().size(), 6);

    // A press that moves is no long press; one held in place asks, and "移除" removes.
    QWidget *first = cell(stickers[0].id);
    QTest::mousePress(first, Qt::LeftButton, {}, QPoint(10, 10));
    // Moving from (10, 10) to (40, 40) gives up the long press, so the full press time that
    // follows opens nothing.
    QTest::mouseMove(first, QPoint(40, 40));
    time.advance(std::chrono::milliseconds(StickerCell::kLongPressMillis));
    QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(40, 40));
    QApplication::processEvents();
    EXPECT_EQ(find(QStringLiteral("stickers-delete-confirm")), nullptr);
    QTest::mousePress(first, Qt::LeftButton, {}, QPoint(10, 10));
    // The button is still down here: the question comes when the time is up, not on release.
    time.advance(std::chrono::milliseconds(StickerCell::kLongPressMillis));
    QApplication::processEvents();
    answerQuestion("stickers-delete-confirm");
    ASSERT_TRUE(spinUntil([&] { return page->state().stickers().size() == 5; }));
    EXPECT_EQ(cell(stickers[0].id), nullptr);
    EXPECT_EQ(serverStickers().size(), 5);

    // Starts at 1 because the first sticker is already gone. After round i there are 5 - i left: 4
    // after the first round, 0 after the fifth.
    for (qsizetype i = 1; i < stickers.size(); ++i) {
        QContextMenuEvent again(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
        QApplication::sendEvent(cell(stickers[i].id), &again);
        QApplication::processEvents();
        answerQuestion("stickers-delete-confirm");
        ASSERT_TRUE(spinUntil([&] { return page->state().stickers().size() == 5 - i; }));
    }
    auto *empty = find<QLabel>(QStringLiteral("stickers-empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QStringLiteral("添加你的第一张表情图"));
    EXPECT_EQ(find(QStringLiteral("stickers-grid")), nullptr);
    // The catalog tells an empty list from no list. After the last removal it must hold a list
    // with nothing in it, while a page that never finished loading leaves it unset.
    ASSERT_TRUE(catalog.items());
    EXPECT_TRUE(catalog.items()->isEmpty());
    EXPECT_TRUE(shotShowsContent(*page, QStringLiteral("stickers_empty.png")));
}

// Offline, the first load shows the network text where the grid would be; F5 tries again,
// and so does the wheel turned upwards past the top.
TEST_F(MyStickersPageTest, AnOfflineFirstLoadShowsTheNetworkTextAndF5OrTheWheelReload)
{
    const ShotFont font;
    // Seeding comes before the server stops; the same sticker is what F5 finds once the server is
    // back.
    seedStickers(1);
    stopServer();
    open();
    ASSERT_TRUE(settled());
    auto *error = find<QLabel>(QStringLiteral("stickers-error"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), QStringLiteral("网络不可用，请检查网络后重试"));
    EXPECT_TRUE(shotShowsContent(*page, QStringLiteral("stickers_offline.png")));

    startServer();
    QTest::keyClick(page.get(), Qt::Key_F5);
    ASSERT_TRUE(spinUntil([&] { return page->state().stickers().size() == 1; }));
    EXPECT_EQ(find(QStringLiteral("stickers-error")), nullptr);
    // The stickers can show before the refresh has wound down. The wheel check below needs it
    // finished, or refreshing() could still be true from F5.
    ASSERT_TRUE(spinUntil([&] { return !page->pullRefresh()->state().refreshing(); }));

    // The second sticker makes the next reload visible, as the list can grow from 1 to 2 only by
    // asking the server again.
    seedStickers(1, QStringLiteral("later"));
    QWidget *viewport = page->scrollArea()->viewport();
    const auto turn = [&](int delta, ulong at) {
        QWheelEvent wheel(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // The time is set by hand, so the two notches lie 100 ms apart however slowly the test
        // runs. A delta of 120 is one notch of a common wheel, and positive means upwards.
        wheel.setTimestamp(at);
        QApplication::sendEvent(viewport, &wheel);
    };
    turn(120, 1000);
    QApplication::processEvents();
    EXPECT_FALSE(page->pullRefresh()->state().refreshing()) << "one notch is not yet a pull";
    turn(120, 1100);
    ASSERT_TRUE(spinUntil([&] { return page->state().stickers().size() == 2; }));
}

TEST_F(MyStickersPageTest, AtTheLimitTheButtonStaysAndOnlyTellsSo)
{
    seedStickers(300);
    open();
    ASSERT_TRUE(settled());
    auto *add = find<OvixButton>(QStringLiteral("stickers-add"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), QStringLiteral("＋ 添加"));
    // The button must go on taking input at 300 stickers, since a disabled one would swallow the
    // click and the reason would never be shown.
    EXPECT_TRUE(add->takesInput());
    click(add);
    EXPECT_EQ(toastText(), QStringLiteral("自定义表情已达上限 300，请先删除旧的"));
    EXPECT_TRUE(dialogs->requests.isEmpty());
}

// The page goes while its first load is on the way: the answer lands nowhere.
TEST_F(MyStickersPageTest, APageClosedDuringItsFirstLoadLeavesTheCatalogAlone)
{
    seedStickers(2);
    open();
    // Checked without settled(), which would let the load finish and leave nothing in flight to
    // close the page on.
    EXPECT_NE(find(QStringLiteral("stickers-loading")), nullptr);
    page.reset();
    // Gives a late answer the chance to arrive, and the clock step below does the same for timers.
    // Without them the check would pass simply because nothing had run yet.
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    time.advance(std::chrono::seconds(1));
    QApplication::processEvents();
    EXPECT_FALSE(catalog.items());
}

} // namespace
} // namespace orvane::test
