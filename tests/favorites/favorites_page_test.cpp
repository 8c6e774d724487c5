/*
 * Tests the favourites page as a whole: the first load and the kind filter, paging by cursor, the
 * error and empty states, multi-select, and the pages opened from the list. Each test shapes the
 * server's replies, opens the page and works it mostly through clicks and the scroll bar. The
 * request log is checked beside the model, because a needless reload would bring the same rows and
 * could be seen in the log alone. Where something must happen while a load runs, the replies are
 * held back.
 */
#include "favorites_list_fixture.h"

#include "friends/friend_page_kit.h"
#include "shot.h"
#include "shot_font.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStackedLayout>

namespace orvane::test {
namespace {

class FavoritesPageTest : public FavoritesListFixture
{
protected:
    // Goes to the maximum the bar has at this moment. An appended page raises it, so a further
    // page needs another call.
    void scrollToEnd()
    {
        QScrollBar *bar = page->list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        favoritesPump();
    }
};

TEST_F(FavoritesPageTest, TheFirstPageAsksForAllKindsAndAChipTappedTwiceLoadsOnce)
{
    count = 5;
    open();
    ASSERT_EQ(listRequests().size(), 1);
    // All kinds are asked for by leaving the parameter out, not by sending it empty.
    EXPECT_FALSE(listRequests().first().query.hasQueryItem(QStringLiteral("fav_type")));
    EXPECT_FALSE(listRequests().first().query.hasQueryItem(QStringLiteral("cursor")));
    EXPECT_EQ(listRequests().first().query.queryItemValue(QStringLiteral("limit")), QStringLiteral("20"));
    EXPECT_EQ(page->model()->itemCount(), 5);

    click(find(QStringLiteral("favoritesFilter-link")));
    ASSERT_TRUE(spinUntil([this] { return !page->state()->loading(); }));
    // This kind is already chosen, so the log must stay at two requests: the first load and the
    // one for links.
    click(find(QStringLiteral("favoritesFilter-link")));
    favoritesPump();
    ASSERT_EQ(listRequests().size(), 2);
    EXPECT_EQ(listRequests().last().query.queryItemValue(QStringLiteral("fav_type")), QStringLiteral("link"));
    // Kinds come in turn by id, so the next link after 2 would be 6, beyond the 5 held here.
    EXPECT_EQ(page->model()->itemCount(), 1); // id 2

    click(find(QStringLiteral("favoritesFilter-all")));
    ASSERT_TRUE(spinUntil([this] { return !page->state()->loading(); }));
    EXPECT_FALSE(listRequests().last().query.hasQueryItem(QStringLiteral("fav_type")));
}

TEST_F(FavoritesPageTest, PagesAppendAtTheEndAndTheLastOneLeavesNoTrailingRow)
{
    count = 45;
    open();
    // Watched only from here, after the first load, so a count above 0 would mean that an appended
    // page reset the whole list.
    QSignalSpy resets(page->model(), &QAbstractItemModel::modelReset);
    // The first page is there with a trailing row for the next one.
    EXPECT_EQ(page->model()->itemCount(), 20);
    EXPECT_EQ(page->model()->rowCount(), 21);
    // Two passes are expected: 20 to 40 items, then 40 to 45, where the cursor ends. The limit of
    // 3 keeps the loop finite if it never did.
    for (int i = 0; i < 3 && page->state()->nextCursor(); ++i) {
        scrollToEnd();
        ASSERT_TRUE(spinUntil([this] { return !page->state()->loadingMore(); }));
        favoritesPump();
    }
    EXPECT_EQ(page->model()->itemCount(), 45);
    EXPECT_EQ(page->model()->rowCount(), 45);
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(listRequests().size(), 3);
    EXPECT_EQ(listRequests()[1].query.queryItemValue(QStringLiteral("cursor")), QStringLiteral("20"));
    EXPECT_EQ(listRequests()[2].query.queryItemValue(QStringLiteral("cursor")), QStringLiteral("40"));
}

TEST_F(FavoritesPageTest, ACursorThatIsMissingOrNotANumberEndsPaging)
{
    // A full page of 20, so that paging can end only because of the cursor and not because the
    // page is short.
    QJsonArray items;
    for (int id = 1; id <= 20; ++id)
        items.append(itemJson(id));
    // The "text" case has the digits 20 as a string: even a readable number does not count unless
    // it is a JSON number.
    const QList<std::pair<const char *, QJsonObject>> replies = {
        {"absent", QJsonObject{{QStringLiteral("items"), items}}},
        {"text", QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("next_cursor"), QStringLiteral("20")}}},
        {"null", QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("next_cursor"), QJsonValue()}}},
    };
    for (const auto &[name, reply] : replies) {
        // Just one reply is scripted. Another request would be answered from the empty list, and
        // the log would show it.
        pageReplies = {FakeReply::ok(QJsonDocument(reply).toJson(QJsonDocument::Compact))};
        // The log runs on across the cases, so each one is measured from its own start.
        const qsizetype before = listRequests().size();
        open();
        EXPECT_EQ(page->model()->itemCount(), 20) << name;
        EXPECT_EQ(page->model()->rowCount(), 20) << name;
        scrollToEnd();
        EXPECT_EQ(listRequests().size(), before + 1) << name;
        stack->pop();
        favoritesPump();
    }
}

TEST_F(FavoritesPageTest, ScrollingNearTheEndDuringANextPageLoadStartsNoSecond)
{
    count = 60;
    open();
    // The next page never arrives, so the load stays open while the list is scrolled further.
    server.on(QStringLiteral("GET /api/v1/favorites"), FakeReply::never());
    QScrollBar *bar = page->list()->verticalScrollBar();
    // Leaves one more than the reach to the end, which must not load yet. The step after it leaves
    // exactly the reach, which does: the limit itself counts as near.
    bar->setValue(bar->maximum() - kFavoritesPagingReach - 1);
    favoritesPump();
    EXPECT_EQ(listRequests().size(), 1); // still out of reach
    bar->setValue(bar->maximum() - kFavoritesPagingReach);
    favoritesPump();
    ASSERT_EQ(listRequests().size(), 2);
    EXPECT_TRUE(page->state()->loadingMore());
    EXPECT_EQ(page->model()->trailing(), FavoriteListModel::Trailing::loading);
    // This position and the next are both within reach, so only the running load keeps a third
    // request from starting.
    bar->setValue(bar->maximum() - 10);
    favoritesPump();
    bar->setValue(bar->maximum());
    favoritesPump();
    EXPECT_EQ(listRequests().size(), 2);
}

TEST_F(FavoritesPageTest, AFailedFirstPageShowsItsTextAndRetryLoadsAgain)
{
    count = 3;
    // Only the first request fails; the retry finds the queue empty and gets the generated list of
    // 3.
    pageReplies = {FakeReply::json(500, R"({"code":500,"msg":"服务器开小差了"})")};
    open();
    auto *text = find<QLabel>(QStringLiteral("favoritesError"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->isVisible());
    EXPECT_TRUE(text->text().startsWith(QStringLiteral("CoreException(500, "))) << text->text().toStdString();
    // With no rows loaded there is nothing to select, so the button has no action until the retry
    // succeeds.
    EXPECT_FALSE(find<OvixButton>(QStringLiteral("favoritesSelectEnter"))->hasAction());

    click(find(QStringLiteral("favoritesRetry")));
    ASSERT_TRUE(spinUntil([this] { return !page->state()->loading(); }));
    favoritesPump();
    EXPECT_FALSE(text->isVisible());
    EXPECT_EQ(page->model()->itemCount(), 3);
    EXPECT_TRUE(find<OvixButton>(QStringLiteral("favoritesSelectEnter"))->hasAction());
}

TEST_F(FavoritesPageTest, NoFavouritesShowTheEmptyBlockAndF5LoadsAgain)
{
    // count is still 0, so the reply has neither items nor a cursor.
    open();
    EXPECT_TRUE(find(QStringLiteral("favoritesEmpty-title"))->isVisible());
    page->setFocus();
    QTest::keyClick(page, Qt::Key_F5);
    favoritesPump();
    // Also waits for the load to end, so that the refresh click below does not fall into a running
    // one.
    EXPECT_TRUE(spinUntil([this] { return listRequests().size() == 2 && !page->state()->loading(); }));
    click(find(QStringLiteral("favoritesRefresh")));
    EXPECT_TRUE(spinUntil([this] { return listRequests().size() == 3; }));
}

TEST_F(FavoritesPageTest, MultiSelectCountsTogglesAllAndExits)
{
    count = 3;
    open();
    click(find(QStringLiteral("favoritesSelectEnter")));
    ASSERT_TRUE(page->state()->selecting());
    auto *title = find<QLabel>(QStringLiteral("favoritesTitle"));
    EXPECT_EQ(title->text(), QStringLiteral("已选 0"));
    // While selecting, a click on a row toggles it instead of opening its detail page.
    clickRow(2);
    EXPECT_EQ(title->text(), QStringLiteral("已选 1"));
    // Model rows count from 0, so index 1 is favourite 2. The selected state is part of the
    // accessible text, which a screen reader would otherwise not learn.
    EXPECT_EQ(page->model()->data(page->model()->index(1), Qt::AccessibleTextRole).toString(),
              QStringLiteral("已选，收藏 2"));
    auto *all = find<OvixButton>(QStringLiteral("favoritesSelectAll"));
    EXPECT_EQ(all->text(), QStringLiteral("全选"));
    // With 1 of 3 selected the button still adds the rest. Only when all are selected does its
    // text change and the next click clear them.
    click(all);
    EXPECT_EQ(title->text(), QStringLiteral("已选 3"));
    EXPECT_EQ(all->text(), QStringLiteral("取消全选"));
    click(all);
    EXPECT_EQ(title->text(), QStringLiteral("已选 0"));
    EXPECT_FALSE(find<OvixButton>(QStringLiteral("favoritesBatchForward"))->hasAction());
    click(find(QStringLiteral("favoritesSelectExit")));
    EXPECT_FALSE(page->state()->selecting());
    EXPECT_EQ(title->text(), QStringLiteral("我的收藏"));
}

// A detail page that says nothing changed still reloads the list; a create page left without
// saving does not, one that saved does.
TEST_F(FavoritesPageTest, DetailAlwaysReloadsAndCreateOnlyWhenSomethingWasMade)
{
    count = 2;
    std::optional<FavoriteItem> opened;
    bool created = false;
    FavoritesPageSeams seams;
    seams.openDetail = [&opened](QWidget *, FavoriteItem item) -> QCoro::Task<bool> {
        opened = item;
        // The inner lambda captures nothing and takes the item as a parameter. A coroutine keeps
        // its parameters in its own frame, whereas captures would live in the lambda object, which
        // is gone after this statement.
        return [](FavoriteItem) -> QCoro::Task<bool> { co_return false; }(item);
    };
    seams.openCreate = [&created](QWidget *) {
        // The flag is passed as an argument, so its value is taken at each click: false for the
        // first create page, true for the second.
        return [](bool made) -> QCoro::Task<bool> { co_return made; }(created);
    };
    open(std::move(seams));
    clickRow(2);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->id, 2);
    EXPECT_TRUE(spinUntil([this] { return listRequests().size() == 2 && !page->state()->loading(); }));

    click(find(QStringLiteral("favoritesCreate")));
    // There is no event to wait for when nothing should happen, so the queue is pumped before the
    // log is compared.
    favoritesPump();
    EXPECT_EQ(listRequests().size(), 2);
    created = true;
    click(find(QStringLiteral("favoritesCreate")));
    EXPECT_TRUE(spinUntil([this] { return listRequests().size() == 3; }));
}

TEST_F(FavoritesPageTest, ClosedWhileItsPagesLoad)
{
    count = 60;
    open();
    server.on(QStringLiteral("GET /api/v1/favorites"), FakeReply::never());
    QScrollBar *bar = page->list()->verticalScrollBar();
    bar->setValue(bar->maximum());
    favoritesPump();
    ASSERT_TRUE(page->state()->loadingMore());
    page->state()->reload(); // a first page is on its way as well
    stack->pop();
    favoritesPump();
    // A well-formed empty list, so that a page still listening would take it as a normal result.
    server.answerHeld(FakeReply::ok(R"({"items":[]})"));
    favoritesPump();
    // The root is a bare widget without an object name, so an empty name tells it from the page.
    EXPECT_EQ(stack->top()->page()->objectName(), QString()); // the root again
}

TEST_F(FavoritesPageTest, Shot)
{
    // Lives through the whole test, so both pictures are taken with it in place.
    const ShotFont font;
    count = 6;
    open();
    page->resize(420, 700);
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("favorites_list.png")));
    click(find(QStringLiteral("favoritesSelectEnter")));
    clickRow(1);
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("favorites_select.png")));
}

} // namespace
} // namespace orvane::test
