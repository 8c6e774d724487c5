/*
 * Checks the photo grid from its paging and picking logic up to the painted page. PhotoGridState
 * asks a PhotoLibrary for pages and thumbnails, PhotoGridModel turns that state into cells, and
 * PhotoGridPage shows them and triggers further loading. Most tests use an in-memory library that
 * records each request, so they can tell what was asked for as well as what arrived; one reads a
 * real folder of damaged files. Library answers are coroutines, so the event loop has to turn
 * before results are checked.
 */
#include "chat/photos/photo_grid_model.h"
#include "chat/photos/photo_grid_page.h"
#include "chat/photos/photo_grid_state.h"
#include "core/async/sleep.h"
#include "manual_time.h"
#include "media/pictures_folder/desktop_photo_channel.h"
#include "media/pictures_folder/photo_library.h"
#include "media/pictures_folder/pictures_folder.h"
#include "run_task.h"
#include "shot.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Encodes a plain area of one colour. Equal arguments give equal sizes, which the budget test
// relies on; JPEG is lossy, so pixels are compared only roughly.
QByteArray gridJpeg(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// A library of `count` photos "p0", "p1", … whose answers come after `delay` on the test's
// clock (at once without one).
class CountedPhotoLibrary final : public PhotoLibrary
{
public:
    // The clock is borrowed, not owned, and must outlive the library. With none, answers come
    // without a suspension.
    CountedPhotoLibrary(int count, ManualTime *time = nullptr) : count_(count), time_(time) {}

    QCoro::Task<QList<PhotoAsset>> listRecent(int offset) override
    {
        // Recorded before the wait, so a request that is still pending already counts.
        offsets.append(offset);
        co_await wait();
        // Cuts the page out of p0 to p(count-1). With 30 photos and a page size of 24, offset 24
        // gives the six from p24 to p29; an offset at or past the end gives an empty page.
        QList<PhotoAsset> page;
        for (int i = offset; i < std::min(count_, offset + kPhotoPageSize); ++i)
            page.append(PhotoAsset{QStringLiteral("p%1").arg(i)});
        co_return page;
    }
    QCoro::Task<std::optional<QByteArray>> loadThumbnail(QString id) override
    {
        // Counts requests, not pictures: those still waiting and those for broken photos are
        // included.
        ++thumbs;
        co_await wait();
        if (broken.contains(id))
            co_return std::nullopt;
        co_return gridJpeg(32, 24, QColor(0x40, 0x90, 0xe0));
    }
    QCoro::Task<std::optional<PickedOriginal>> loadOriginal(QString) override { co_return std::nullopt; }
    QCoro::Task<PhotoPermission> checkPermission() override { co_return permission; }
    QCoro::Task<PhotoPermission> requestPermission() override { co_return permission; }
    QCoro::Task<void> openAppSettings() override { co_return; }

    // Public settings and records for the tests. Permission and broken ids are set before the grid
    // starts, as the grid may read them right away.
    PhotoPermission permission = PhotoPermission::Granted;
    QSet<QString> broken;
    QList<int> offsets;
    int thumbs = 0;

private:
    QCoro::Task<void> wait()
    {
        if (time_)
            co_await sleepFor(*time_, std::chrono::milliseconds(10));
    }

    int count_;
    ManualTime *time_;
};

// Turns the event loop a fixed number of times so that chained steps can finish. It doesn't move a
// ManualTime, so answers waiting on one stay pending.
void settleGrid()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

// The grid can't know the total, so a full page of 24 means there may be more, even when the
// library holds exactly 24. The second request then comes back empty; with 23 or 0 photos it is
// never made.
TEST(PhotoGridStateTest, AFullPageAllowsAnotherAndAShortOneEndsPaging)
{
    struct Case
    {
        int photos;
        bool more;
    };
    for (const Case c : {Case{24, true}, Case{23, false}, Case{0, false}}) {
        SCOPED_TRACE(c.photos);
        auto library = std::make_shared<CountedPhotoLibrary>(c.photos);
        PhotoGridState state(library, PhotoGridOptions{true, 9, QStringLiteral("发送")});
        runTask(state.boot());
        EXPECT_FALSE(state.loading());
        EXPECT_EQ(state.photos().size(), c.photos);
        EXPECT_EQ(state.more(), c.more);
        // Near the end of the grid only a page that may have more asks again.
        state.onScroll(1000 - PhotoGridState::kScrollSlack, 1000);
        settleGrid();
        EXPECT_EQ(library->offsets, c.more ? (QList<int>{0, 24}) : QList<int>{0});
    }
}

TEST(PhotoGridStateTest, ScrollingLoadsTheNextPageOnlyNearTheEnd)
{
    auto library = std::make_shared<CountedPhotoLibrary>(60);
    PhotoGridState state(library, PhotoGridOptions{});
    // Runs until the first page is in, so the scroll calls below meet a grid that isn't loading.
    runTask(state.boot());
    // One pixel short of the slack must not load. Exactly at the slack, the next call brings the
    // second 24 of 60, making 48.
    state.onScroll(1000 - PhotoGridState::kScrollSlack - 1, 1000);
    settleGrid();
    EXPECT_EQ(library->offsets, QList<int>{0});
    state.onScroll(1000 - PhotoGridState::kScrollSlack, 1000);
    settleGrid();
    EXPECT_EQ(library->offsets, (QList<int>{0, 24}));
    EXPECT_EQ(state.photos().size(), 48);
}

TEST(PhotoGridStateTest, PicksAreNumberedInOrderAndCappedAtTheMaximum)
{
    auto library = std::make_shared<CountedPhotoLibrary>(24);
    PhotoGridState state(library, PhotoGridOptions{true, 9, QStringLiteral("发送")});
    QSignalSpy snacks(&state, &PhotoGridState::snack);
    QSignalSpy finished(&state, &PhotoGridState::finished);
    runTask(state.boot());
    for (int i = 0; i < 9; ++i)
        state.pick(i);
    // The tenth pick is refused with a snack, and the nine before it stay selected.
    state.pick(9);
    ASSERT_EQ(snacks.size(), 1);
    EXPECT_EQ(snacks.first().first().toString(), QStringLiteral("最多选择 9 张"));
    EXPECT_EQ(state.selected().size(), 9);
    // Badges count from 1, so 0 means not selected.
    EXPECT_EQ(state.badgeOf(QStringLiteral("p9")), 0);

    // Down to three, then the first goes: the others renumber.
    for (int i = 8; i >= 3; --i)
        state.pick(i);
    // Picking a selected photo again drops it. With p0, p1 and p2 left, losing p0 moves p1 from 2
    // to 1 and p2 from 3 to 2.
    state.pick(0);
    EXPECT_EQ(state.badgeOf(QStringLiteral("p1")), 1);
    EXPECT_EQ(state.badgeOf(QStringLiteral("p2")), 2);
    EXPECT_EQ(state.badgeOf(QStringLiteral("p0")), 0);
    EXPECT_EQ(state.sendLabel(), QStringLiteral("发送(2)"));
    // p0 returns at the end of the order, not in its old place, so the result is p1, p2, p0.
    state.pick(0);
    state.sendSelected();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().first().toStringList(),
              (QStringList{QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p0")}));

    // With multiple choice off, one pick finishes at once and sendSelected() isn't needed.
    PhotoGridState single(library, PhotoGridOptions{false, 9, QStringLiteral("发送")});
    QSignalSpy singleDone(&single, &PhotoGridState::finished);
    runTask(single.boot());
    single.pick(5);
    ASSERT_EQ(singleDone.size(), 1);
    EXPECT_EQ(singleDone.first().first().toStringList(), QStringList{QStringLiteral("p5")});
}

// A long scroll keeps only so many thumbnails; a cell that is painted again asks for its own
// once more, but never again for a photo that gave none.
TEST(PhotoGridStateTest, ThumbnailsLetGoOverTheBudgetAreFetchedAgainWhenPainted)
{
    auto library = std::make_shared<CountedPhotoLibrary>(24);
    library->broken.insert(QStringLiteral("p23"));
    // The byte size of one thumbnail exactly as the library serves it, so the budget below holds
    // ten of the 23 pictures that load.
    const qsizetype one = gridJpeg(32, 24, QColor(0x40, 0x90, 0xe0)).size();
    PhotoGridState state(library, PhotoGridOptions{true, 9, QStringLiteral("发送")});
    // Set before boot(), so the limit already applies while the first thumbnails arrive.
    state.setThumbnailBudget(one * 10);
    PhotoGridModel model(state);
    runTask(state.boot());
    settleGrid();
    // All 24 were asked for, p23 included, though it gave no picture.
    ASSERT_EQ(library->thumbs, 24);
    qsizetype held = 0;
    for (const PhotoAsset &photo : state.photos())
        held += state.thumbnail(photo.id).value_or(QByteArray()).size();
    EXPECT_LE(held, one * 10);
    EXPECT_FALSE(state.thumbnail(QStringLiteral("p0")).has_value()) << "the oldest went first";
    EXPECT_TRUE(state.thumbnail(QStringLiteral("p22")).has_value());

    // Painting a dropped cell returns nothing at first but starts a new request: 24 + 1 = 25. Once
    // that has arrived the same call gives the picture.
    EXPECT_TRUE(model.picture(0, 100).isNull());
    settleGrid();
    EXPECT_EQ(library->thumbs, 25);
    EXPECT_FALSE(model.picture(0, 100).isNull());
    // Two rounds, so a retry set off by the first paint or by the second would raise the count
    // above 25.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(model.picture(23, 100).isNull());
        settleGrid();
    }
    EXPECT_EQ(library->thumbs, 25) << "a photo without a thumbnail is not asked again";
}

TEST(PhotoGridStateTest, ALibraryThatRefusesShowsTheNoAccessView)
{
    auto library = std::make_shared<CountedPhotoLibrary>(5);
    library->permission = PhotoPermission::Denied;
    PhotoGridPage page(library, PhotoGridOptions{}, ovixSnowTheme());
    page.resize(420, 760);
    page.show();
    settleGrid();
    // Without permission the library must not even be asked for a list.
    EXPECT_TRUE(library->offsets.isEmpty());
    auto *title = page.findChild<QWidget *>(QStringLiteral("photoGridPermissionDenied"));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->isVisible());
    EXPECT_NE(page.findChild<QWidget *>(QStringLiteral("photoGridOpenSettings")), nullptr);
}

TEST(PhotoGridStateTest, AGridClosedWithAPageOrThumbnailsPendingIsLeftAlone)
{
    // Declared outside the loop because the libraries of both rounds keep a pointer to it.
    ManualTime time;
    // Closes the grid at two moments: while the list is pending, and after the list has arrived
    // but with 24 thumbnails still pending.
    for (const bool pageFirst : {true, false}) {
        SCOPED_TRACE(pageFirst);
        auto library = std::make_shared<CountedPhotoLibrary>(30, &time);
        auto page = std::make_unique<PhotoGridPage>(library, PhotoGridOptions{true, 9, QStringLiteral("发送")},
                                                    ovixSnowTheme());
        page->show();
        settleGrid();
        ASSERT_EQ(library->offsets.size(), 1);
        if (!pageFirst) {
            // The page answered; its thumbnails are still on their way.
            time.advance(std::chrono::milliseconds(10));
            settleGrid();
            ASSERT_EQ(page->state().photos().size(), 24);
            ASSERT_EQ(library->thumbs, 24);
        }
        // Only the page goes; the test still holds the library, so its sleeping coroutines remain
        // valid. Advancing 20 ms, past their 10 ms wait, wakes them and brings their answers to a
        // grid that no longer exists.
        page.reset();
        time.advance(std::chrono::milliseconds(20));
        settleGrid();
    }
}

TEST(PhotoGridStateTest, AHostilePicturesFolderLeavesItsCellsEmpty)
{
    QTemporaryDir folder;
    const QDir dir(folder.path());
    // ASSERT_TRUE contains a plain return, so the lambda has to return void, and a failure leaves
    // the lambda, not the test.
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const QByteArray good = gridJpeg(640, 480, QColor(0x30, 0xa0, 0x60));
    write(QStringLiteral("good.jpg"), good);
    write(QStringLiteral("empty.jpg"), QByteArray());
    write(QStringLiteral("cut.jpg"), good.left(good.size() / 3));
    write(QStringLiteral("text.png"), QByteArray("not a picture at all\n"));
    // A PNG header declaring 30000 by 30000 pixels and nothing after it.
    QByteArray huge("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // 0x7530 is 30000, once for the width and once for the height. The array above is given its
    // length of 16 because the literal contains zero bytes, where a length taken from the string
    // would stop.
    huge.append(QByteArray::fromHex("0000753000007530080200000000000000"));
    write(QStringLiteral("huge.png"), huge);
    ASSERT_TRUE(dir.mkdir(QStringLiteral("sub")));
    // A link back up: a folder loop.
    ASSERT_TRUE(QFile::link(folder.path(), dir.filePath(QStringLiteral("sub/back"))));

    // Declared before the library and the page, so it is destroyed after both.
    media::DesktopPhotoChannel channel({}, folder.path());
    auto library = std::make_shared<IoPhotoLibrary>(channel);
    PhotoGridPage page(library, PhotoGridOptions{true, 9, QStringLiteral("发送")}, ovixSnowTheme());
    page.resize(420, 760);
    page.show();
    PhotoGridState &state = page.state();
    // Done when the list is in and no thumbnail is in flight. The loading check comes first,
    // because an empty list would otherwise pass straight away.
    ASSERT_TRUE(spinUntil([&] {
        if (state.loading())
            return false;
        for (const PhotoAsset &photo : state.photos())
            if (state.thumbnailInFlight(photo.id))
                return false;
        return true;
    }));
    ASSERT_FALSE(state.photos().isEmpty());
    // Three outcomes: nothing when the file isn't listed, false when its cell is empty, true when
    // it has a picture. The bad files below may end in either of the first two.
    auto pictureOf = [&](const QString &name) -> std::optional<bool> {
        const QString id = media::pictureId(dir.filePath(name));
        for (int row = 0; row < state.photos().size(); ++row)
            if (state.photos().at(row).id == id)
                return !page.model()->picture(row, 100).isNull();
        return std::nullopt; // not listed at all
    };
    EXPECT_EQ(pictureOf(QStringLiteral("good.jpg")), std::optional<bool>(true));
    for (const char *name : {"empty.jpg", "text.png", "huge.png"})
        EXPECT_NE(pictureOf(QString::fromLatin1(name)), std::optional<bool>(true)) << name;
    // The cut JPEG shows what of it decodes (the decoder fills the rest); it must not crash.
    pictureOf(QStringLiteral("cut.jpg"));
    EXPECT_TRUE(shotShowsContent(page, QStringLiteral("photo_grid_hostile.png")));
}

// A thumbnail smaller than its cell fills the cell, as a larger one does, cropped in the middle.
TEST(PhotoGridStateTest, AThumbnailFillsItsSquareCell)
{
    // Each size must cover 120 by 120: 32x24 grows to 160x120 and loses 20 at the left and right,
    // 400x300 shrinks to the same, and 24x32 becomes 120x160 and loses 20 at the top and bottom.
    for (const QSize stored : {QSize(32, 24), QSize(400, 300), QSize(24, 32)}) {
        const QImage cell = decodeGridThumb(gridJpeg(stored.width(), stored.height(), QColor(0x40, 0x90, 0xe0)), 120);
        ASSERT_EQ(cell.size(), QSize(120, 120)) << stored.width() << "x" << stored.height();
        // Two pixels in from opposite corners. The source blue is 0xe0, so the bound 0xc0 leaves
        // room for JPEG loss, while a corner left black would fail.
        for (const QPoint corner : {QPoint(2, 2), QPoint(117, 117)})
            EXPECT_GT(QColor(cell.pixel(corner)).blue(), 0xc0) << stored.width() << "x" << stored.height();
    }
}

TEST(PhotoGridStateTest, TheGridNumbersItsPicksOnScreen)
{
    auto library = std::make_shared<CountedPhotoLibrary>(30);
    PhotoGridPage page(library, PhotoGridOptions{true, 9, QStringLiteral("发送")}, ovixSnowTheme());
    page.resize(420, 760);
    page.show();
    // The first page leaves the view nearly unscrollable, so the rest comes at once.
    ASSERT_TRUE(spinUntil([&] { return page.state().photos().size() == 30 && library->thumbs == 30; }));
    settleGrid();
    // Four columns, 1 apart, square.
    const QRect first = page.cellRect(0);
    const QRect second = page.cellRect(1);
    // With four columns, index 4 starts the second row: same left edge as the first cell, but
    // lower.
    const QRect fifth = page.cellRect(4);
    EXPECT_EQ(first.width(), first.height());
    EXPECT_EQ(second.left() - first.left(), first.width() + PhotoGridPage::kSpacing);
    EXPECT_EQ(fifth.left(), first.left());
    EXPECT_GT(fifth.top(), first.top());
    // Picks rows 2, 0 and 5 as 1, 2 and 3. Dropping row 2 afterwards leaves row 0 with badge 1 and
    // row 5 with badge 2, and the button counts two.
    for (int row : {2, 0, 5})
        page.state().pick(row);
    page.state().pick(2);
    const QModelIndex zero = page.model()->index(0);
    EXPECT_EQ(zero.data(PhotoGridModel::BadgeRole).toInt(), 1);
    EXPECT_EQ(page.model()->index(5).data(PhotoGridModel::BadgeRole).toInt(), 2);
    EXPECT_EQ(zero.data(PhotoGridModel::KeyRole).toString(), QStringLiteral("photoGridCell_0"));
    auto *send = page.findChild<QAbstractButton *>(QStringLiteral("photoGridSend"));
    ASSERT_NE(send, nullptr);
    EXPECT_TRUE(send->isVisible());
    EXPECT_EQ(send->text(), QStringLiteral("发送(2)"));
    EXPECT_TRUE(shotShowsContent(page, QStringLiteral("photo_grid.png")));
}

// A window tall enough for more than a page asks for pages until its rows fill it, with no
// scrolling to start them.
TEST(PhotoGridStateTest, ATallGridLoadsPagesUntilItIsFilled)
{
    auto library = std::make_shared<CountedPhotoLibrary>(200);
    PhotoGridPage page(library, PhotoGridOptions{true, 9, QStringLiteral("发送")}, ovixSnowTheme());
    // At 420 wide, four columns are about 105 each, so a page of 24 is six rows, some 630 high,
    // and can't fill this window.
    page.resize(420, 1400);
    page.show();
    ASSERT_TRUE(spinUntil([&] { return page.state().photos().size() >= 48; }));
    settleGrid();
    EXPECT_LT(page.state().photos().size(), 200) << "only what fills the view and its slack";
    EXPECT_EQ(library->offsets.first(), 0);
    // value(1) gives 0 when there was no second request, so the check fails cleanly where at(1)
    // would run out of range.
    EXPECT_EQ(library->offsets.value(1), kPhotoPageSize);
}

} // namespace
} // namespace orvane::test
