/*
 * Covers the moments feed at two levels: the state that loads pages, likes, deletes and switches
 * screens, and the pane that shows it. The loopback server's handlers choose replies by cursor or
 * from a list, and some call back into the feed while a request is in flight to force overlaps.
 * State tests run a task to its end and then inspect items, cursor, error text and emitted
 * messages. Pane tests build the widget, wait for named children to appear and click them. A first
 * load that fails sets the error text, while later failures leave the items alone and emit a
 * message.
 */
#include "ui/theme/app_colors.h"
#include "desktop/panes/moments/dsk_moments_feed.h"
#include "desktop/panes/moments/dsk_moment_grid.h"
#include "desktop/panes/moments/dsk_moments_pane.h"
#include "dsk_moments_fixture.h"
#include "run_task.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// The star matches any method, so one route serves both the POST of a like and the DELETE that
// takes it back. %1 is filled with the moment's id.
const QString kFeedLikeRoute = QStringLiteral("* /api/v1/moments/%1/likes");

// The feed's state over the loopback server; loads are run to their end.
class MomentsFeedTest : public ::testing::Test, public MomentsServer
{
protected:
    // Connects message before any load begins and leaves starting the load to the test.
    std::unique_ptr<DskMomentsFeed> makeFeed(DskMomentsScope scope = DskMomentsScope::friends)
    {
        auto feed = std::make_unique<DskMomentsFeed>(scope, board);
        QObject::connect(feed.get(), &DskMomentsFeed::message, [this](const QString &text) { messages.append(text); });
        return feed;
    }

    QList<qint64> ids(const DskMomentsFeed &feed) const
    {
        QList<qint64> out;
        for (const MomentItem &item : feed.items())
            out.append(item.id);
        return out;
    }

    QStringList messages;
};

TEST_F(MomentsFeedTest, PagesByCursorUntilThePageHasNone)
{
    // Answers by cursor: none gives moments 1 and 2 with next cursor 2, and 2 gives moment 3 with
    // no further cursor. Anything else fails, so a wrong cursor cannot pass unnoticed.
    server.on(kTimelineRoute, [](const RecordedRequest &request) {
        const QString cursor = request.query.queryItemValue(QStringLiteral("cursor"));
        if (cursor.isEmpty())
            return momentsPage({momentJson(1), momentJson(2)}, 2);
        if (cursor == QStringLiteral("2"))
            return momentsPage({momentJson(3)}, std::nullopt);
        return momentsFail(400);
    });
    auto feed = makeFeed(DskMomentsScope::own);
    runTask(feed->reload());
    // The own scope travels as "self".
    EXPECT_EQ(server.last().query.queryItemValue(QStringLiteral("scope")), QStringLiteral("self"));
    EXPECT_EQ(server.last().query.queryItemValue(QStringLiteral("limit")), QStringLiteral("20"));
    EXPECT_FALSE(server.last().query.hasQueryItem(QStringLiteral("cursor")));
    EXPECT_EQ(ids(*feed), (QList<qint64>{1, 2}));
    EXPECT_EQ(feed->nextCursor(), 2);

    feed->onScroll(0, 500); // far from the end: nothing
    EXPECT_EQ(server.count(kTimelineRoute), 1);
    runTask(feed->loadMore());
    EXPECT_EQ(server.last().query.queryItemValue(QStringLiteral("cursor")), QStringLiteral("2"));
    EXPECT_EQ(ids(*feed), (QList<qint64>{1, 2, 3}));
    EXPECT_FALSE(feed->nextCursor());

    // At the very end of the list, where scrolling would otherwise ask for the next page. Neither
    // this nor the direct call sends anything once the cursor is gone.
    feed->onScroll(500, 500);
    runTask(feed->loadMore());
    EXPECT_EQ(server.count(kTimelineRoute), 2) << "no cursor, no more pages";
}

TEST_F(MomentsFeedTest, AFailedFirstLoadShowsTheTextAndRetryLoadsAgain)
{
    // The list is used up in order, one reply per request: the first load fails and the retry
    // succeeds.
    server.on(kTimelineRoute, QList<FakeReply>{momentsFail(500), momentsPage({momentJson(7)})});
    auto feed = makeFeed();
    runTask(feed->reload());
    EXPECT_EQ(feed->errorText(), DskMomentsFeed::kLoadFailed);
    EXPECT_FALSE(feed->loading());
    runTask(feed->reload());
    // A successful load has to clear the old error, or the view would keep showing it over the
    // items.
    EXPECT_FALSE(feed->errorText());
    EXPECT_EQ(ids(*feed), QList<qint64>{7});
}

TEST_F(MomentsFeedTest, AFailedRefreshKeepsTheItemsAndSaysSo)
{
    server.on(kTimelineRoute, QList<FakeReply>{momentsPage({momentJson(1)}), momentsFail(429)});
    auto feed = makeFeed();
    runTask(feed->reload());
    runTask(feed->reload());
    EXPECT_EQ(ids(*feed), QList<qint64>{1});
    // The error text is reserved for a feed with nothing to show; here moment 1 is still there, so
    // the failure goes out as a message.
    EXPECT_FALSE(feed->errorText());
    EXPECT_EQ(messages, QStringList{QStringLiteral("请求过于频繁，请稍后再试。")});
}

TEST_F(MomentsFeedTest, LikeAndUnlikePatchAtOnceAndRevertOnFailure)
{
    // Moment 1 starts without a like and moment 2 with the viewer's, so the two toggles below go
    // in opposite directions.
    server.on(kTimelineRoute, momentsPage({momentJson(1), momentJson(2, "u3", R"(,"liked_by_me":true,"like_count":2,"like_names":["甲","me"])")}));
    server.on(kFeedLikeRoute.arg(1), QList<FakeReply>{FakeReply::ok(momentJson(1)), momentsFail(500)});
    server.on(kFeedLikeRoute.arg(2), momentsFail(403));
    auto feed = makeFeed();
    runTask(feed->reload());
    runTask(feed->loadViewer()); // no profile route: the name from the account id stays

    runTask(feed->toggleLike(feed->items().at(0)));
    EXPECT_EQ(server.last().method, "POST");
    EXPECT_TRUE(feed->items().at(0).likedByMe);
    // The like adds one to the count and the viewer's name to the list, which was empty.
    EXPECT_EQ(feed->items().at(0).likeCount, 1);
    EXPECT_EQ(feed->items().at(0).likeNames, QList<QString>{QStringLiteral("me")});

    // A copy, because the toggle changes the feed's own item and the comparison needs the earlier
    // value. Equality covers the count and the order of names, so a revert that merely added the
    // name back at the wrong place would fail.
    const MomentItem liked = feed->items().at(1);
    runTask(feed->toggleLike(liked));
    EXPECT_EQ(server.last().method, "DELETE");
    EXPECT_EQ(feed->items().at(1), liked) << "restored exactly as it was";
    EXPECT_EQ(messages.last(), QStringLiteral("无权执行该操作"));

    // Moment 1 is liked by now, so this is an unlike, answered by the second queued reply, a 500.
    // It falls back to the general like failure, while the 403 above had a text of its own.
    const MomentItem before = feed->items().at(0);
    runTask(feed->toggleLike(before));
    EXPECT_EQ(feed->items().at(0), before);
    EXPECT_EQ(messages.last(), DskMomentsFeed::kLikeFailed);
}

TEST_F(MomentsFeedTest, ASecondLikeWhileTheFirstRunsDoesNothing)
{
    server.on(kTimelineRoute, momentsPage({momentJson(1)}));
    auto feed = makeFeed();
    bool pendingSeen = false;
    // Runs while the first toggle is waiting for its answer, which is the only time the pending
    // mark can be observed.
    server.on(kFeedLikeRoute.arg(1), [&](const RecordedRequest &) {
        // The second click lands while the first request is on its way.
        pendingSeen = feed->likePending(1);
        // Without the pending check this would see a liked moment and send a DELETE, undoing the
        // first click.
        feed->toggleLike(feed->items().at(0));
        return FakeReply::ok(momentJson(1));
    });
    runTask(feed->reload());
    runTask(feed->toggleLike(feed->items().at(0)));
    EXPECT_TRUE(pendingSeen);
    EXPECT_FALSE(feed->likePending(1));
    EXPECT_EQ(feed->items().at(0).likeCount, 1);
    EXPECT_TRUE(feed->items().at(0).likedByMe);
    // One request in all, so the second call ended before reaching the server.
    EXPECT_EQ(server.count(kFeedLikeRoute.arg(1)), 1);
}

TEST_F(MomentsFeedTest, ANextPageThatAnswersAfterARefreshStartedIsDropped)
{
    auto feed = makeFeed();
    // The count includes the request being answered, so first pages are numbered by request: the
    // first load is 1, the next page is 2 and the refresh is 3. That is why the list must end up
    // as moment 3 alone.
    server.on(kTimelineRoute, [&](const RecordedRequest &request) {
        if (request.query.queryItemValue(QStringLiteral("cursor")) == QStringLiteral("5")) {
            feed->reload(); // "刷新" pressed while the next page is on its way
            // A stale page with an id and cursor of its own: if it were applied, 99 would show in
            // the list or 100 as the next cursor.
            return momentsPage({momentJson(99)}, 100);
        }
        return momentsPage({momentJson(server.count(kTimelineRoute))}, 5);
    });
    runTask(feed->reload());
    runTask(feed->loadMore());
    // The refresh was started inside the handler and its task was not kept, so the test waits on
    // the feed's own flag.
    ASSERT_TRUE(spinUntil([&] { return !feed->refreshing(); }));
    EXPECT_EQ(ids(*feed), QList<qint64>{3}) << "the refreshed first page only";
    EXPECT_EQ(feed->nextCursor(), 5);
    // Dropping the stale page must still end its loading state, otherwise no further page could be
    // asked for.
    EXPECT_FALSE(feed->loadingMore());
}

TEST_F(MomentsFeedTest, AResultForAFeedThatIsGoneIsDropped)
{
    std::unique_ptr<DskMomentsFeed> feed = makeFeed();
    // Captures the pointer by reference and destroys the feed while its own request is being
    // answered.
    server.on(kTimelineRoute, [&](const RecordedRequest &) {
        feed.reset();
        return momentsPage({momentJson(1)});
    });
    // The task is kept apart from the feed, so it can still be watched after the feed is gone. It
    // has to finish, and without an error.
    Started<void> load(feed->reload());
    ASSERT_TRUE(spinUntil([&] { return load.done(); }));
    EXPECT_FALSE(load.error());
}

TEST_F(MomentsFeedTest, DeleteAsksFirstAndRemovesOnlyWhenConfirmed)
{
    server.on(kTimelineRoute, momentsPage({momentJson(1, "me"), momentJson(2, "me")}));
    server.on(QStringLiteral("DELETE /api/v1/moments/1"), FakeReply::ok());
    server.on(QStringLiteral("DELETE /api/v1/moments/2"), momentsFail(404));
    auto feed = makeFeed(DskMomentsScope::own);
    bool answer = false;
    // Captures answer by reference, so setting it to true later changes what the same confirmation
    // returns.
    feed->setConfirm([&answer]() -> QCoro::Task<bool> { co_return answer; });
    runTask(feed->reload());
    EXPECT_TRUE(feed->canDelete(feed->items().at(0)));

    // Copies, because the first deletion removes an item and shifts the positions in the list.
    const MomentItem first = feed->items().at(0), second = feed->items().at(1);
    runTask(feed->deleteItem(first));
    // Declining stops the deletion before a request is made.
    EXPECT_EQ(server.count(QStringLiteral("DELETE /api/v1/moments/1")), 0);
    answer = true;
    runTask(feed->deleteItem(first));
    // Confirmed but refused by the server with a 404, so the item stays and the reason is emitted.
    runTask(feed->deleteItem(second));
    EXPECT_EQ(ids(*feed), QList<qint64>{2});
    EXPECT_EQ(messages, QStringList{QStringLiteral("动态不存在或无权查看")});
}

// Deleting takes both conditions: the own scope and the viewer as author. Failing either one is
// enough to refuse.
TEST_F(MomentsFeedTest, OwnMomentsAreDeletableOnlyInTheOwnScope)
{
    const MomentItem own{.id = 1, .author = MomentAuthor{QStringLiteral("me")}};
    EXPECT_FALSE(makeFeed(DskMomentsScope::friends)->canDelete(own));
    EXPECT_TRUE(makeFeed(DskMomentsScope::own)->canDelete(own));
    EXPECT_FALSE(makeFeed(DskMomentsScope::own)->canDelete(MomentItem{.id = 2, .author = MomentAuthor{QStringLiteral("u2")}}));
}

TEST_F(MomentsFeedTest, ClosingTheDetailRefreshesThatMomentOrKeepsTheOldCard)
{
    server.on(kTimelineRoute, momentsPage({momentJson(1), momentJson(2)}));
    server.on(QStringLiteral("GET /api/v1/moments/1"), FakeReply::ok(momentJson(1, "u2", R"(,"comment_count":4)")));
    server.on(QStringLiteral("GET /api/v1/moments/2"), momentsFail(404));
    auto feed = makeFeed();
    runTask(feed->reload());
    feed->openDetail(feed->items().at(0));
    EXPECT_EQ(feed->screen(), DskMomentsFeed::Screen::detail);
    // Closing fetches the moment again, so comments made in the detail show on its card: the count
    // becomes 4 without reloading the list.
    runTask(feed->closeDetail());
    EXPECT_EQ(feed->screen(), DskMomentsFeed::Screen::feed);
    EXPECT_EQ(feed->items().at(0).commentCount, 4);

    const MomentItem old = feed->items().at(1);
    feed->openDetail(old);
    // This fetch gets a 404. The card keeps its old content and is not removed; the failure is
    // only reported.
    runTask(feed->closeDetail());
    EXPECT_EQ(feed->items().at(1), old);
    EXPECT_EQ(messages, QStringList{QStringLiteral("动态不存在或无权查看")});
}

TEST_F(MomentsFeedTest, ANewScopeReturnsToTheFeedAndReloadsFromEmpty)
{
    server.on(kTimelineRoute, momentsPage({momentJson(1)}));
    auto feed = makeFeed();
    runTask(feed->reload());
    // Leaves the feed screen first, so the change of scope has something to return from.
    feed->openCompose();
    feed->setInputs(DskMomentsScope::own, board);
    EXPECT_EQ(feed->screen(), DskMomentsFeed::Screen::feed);
    // Checked before the event loop runs again: the old scope's items must go at once, not when
    // the new page arrives.
    EXPECT_TRUE(feed->items().isEmpty());
    EXPECT_TRUE(feed->loading());
    ASSERT_TRUE(spinUntil([&] { return !feed->loading(); }));
    EXPECT_EQ(server.last().query.queryItemValue(QStringLiteral("scope")), QStringLiteral("self"));

    // Loading would turn true immediately, as it did above, if equal inputs were treated as a
    // change.
    feed->setInputs(DskMomentsScope::own, board); // the same inputs: nothing
    EXPECT_FALSE(feed->loading());
}

// The pane over the same server, shown offscreen.
class MomentsPaneTest : public MomentsFeedTest
{
protected:
    // Builds and shows a pane, replacing any earlier one, so widget pointers taken from the
    // previous pane are no longer valid after this call.
    DskMomentsPane &makePane(DskMomentsScope scope, DskMomentsBoard inputs)
    {
        pane = std::make_unique<DskMomentsPane>(SkinPalette::snow(), scope, std::move(inputs));
        pane->resize(560, 700);
        pane->show();
        return *pane;
    }

    // Returns the first widget of that name and type that is not hidden within the pane, or null.
    // Hidden matches are skipped because being present in the widget tree does not mean the user
    // can see it.
    template<typename T = QWidget>
    T *find(const QString &key) const
    {
        for (T *widget : pane->findChildren<T *>(key)) {
            if (widget->isVisibleTo(pane.get()))
                return widget;
        }
        return nullptr;
    }

    // Declared in the derived fixture, so it is destroyed before the server and board it was built
    // with.
    std::unique_ptr<DskMomentsPane> pane;
};

TEST_F(MomentsPaneTest, SignedOutShowsTheTextAndAsksForNothing)
{
    // A default board has no session, which is what makes the pane signed out.
    DskMomentsBoard none;
    makePane(DskMomentsScope::friends, none);
    ASSERT_NE(find<QLabel>(QStringLiteral("dsk-moments-signed-out")), nullptr);
    EXPECT_EQ(find(QStringLiteral("dsk-moments-refresh")), nullptr);
    EXPECT_EQ(pane->objectName(), QStringLiteral("dsk-moments-friends"));
    // Lets work queued by the constructor run, so the empty request list covers deferred loads as
    // well.
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().isEmpty());

    server.on(kTimelineRoute, momentsPage({momentJson(1)}));
    // Signing in reuses the same pane: new inputs alone must replace the text with a loaded feed.
    pane->setInputs(DskMomentsScope::friends, board);
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("dsk-moment-card-1")) != nullptr; }));
}

// A scope and the hint expected for it, kept as UTF-8 and converted at the comparison.
struct MomentsBlankCase
{
    DskMomentsScope scope;
    const char *hint;
};

TEST_F(MomentsPaneTest, AnEmptyFeedSaysSoWithTheScopesHint)
{
    server.on(kTimelineRoute, momentsPage({}));
    for (const MomentsBlankCase &c : {MomentsBlankCase{DskMomentsScope::own, "点右上角发布第一条"},
                               MomentsBlankCase{DskMomentsScope::friends, "先加好友，或等对方发一条动态"}}) {
        makePane(c.scope, board);
        ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("dsk-moments-blank")) != nullptr; }));
        EXPECT_EQ(find<QLabel>(QStringLiteral("dsk-moments-blank-hint"))->text(), QString::fromUtf8(c.hint));
    }
    // Two panes were opened in the loop, and each clears the unread mark once. The clear is sent
    // separately from the page load, so it is waited for.
    EXPECT_TRUE(spinUntil([&] { return server.count(QStringLiteral("POST /api/v1/moments/unread/clear")) == 2; }))
        << "opening marks comments seen";
}

TEST_F(MomentsPaneTest, ErrorRetryAndTheCardsButtonsDriveTheFeed)
{
    // The first load fails, which brings up the retry button; the second brings a moment of the
    // viewer's with next cursor 9.
    server.on(kTimelineRoute, QList<FakeReply>{momentsFail(401), momentsPage({momentJson(1, "me")}, 9)});
    server.on(kFeedLikeRoute.arg(1), FakeReply::ok(momentJson(1, "me")));
    makePane(DskMomentsScope::own, board);
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("dsk-moments-error")) != nullptr; }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("dsk-moments-error"))->text(), QStringLiteral("登录已失效，请重新登录"));
    find<QAbstractButton>(QStringLiteral("dsk-moments-retry"))->click();
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("dsk-moment-card-1")) != nullptr; }));
    EXPECT_NE(find(QStringLiteral("dsk-moments-more")), nullptr) << "a next cursor keeps the footer";
    // Present because this is the own scope and the moment's author is the viewer.
    EXPECT_NE(find(QStringLiteral("dsk-moment-delete-1")), nullptr);

    find<QAbstractButton>(QStringLiteral("dsk-moment-like-1"))->click();
    // The button is looked up by name after the wait, since the cards are rebuilt when the list
    // changes and the clicked widget may be gone.
    ASSERT_TRUE(spinUntil([&] { return !pane->feed()->likePending(1); }));
    ASSERT_NE(find<QAbstractButton>(QStringLiteral("dsk-moment-like-1")), nullptr) << "shown with the new list";
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("dsk-moment-like-1"))->text(), QStringLiteral("1"));
    // The tip now offers to take the like back, so the button follows the item's new state as well
    // as its count.
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("dsk-moment-like-1"))->toolTip(), QStringLiteral("取消赞"));

    // The card's comment button opens the detail in the same pane, and the back button brings the
    // list again.
    find<QAbstractButton>(QStringLiteral("dsk-moment-comment-1"))->click();
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("dsk-moment-detail-pane")) != nullptr; }));
    find<QAbstractButton>(QStringLiteral("dsk-moment-back"))->click();
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("dsk-moments-list")) != nullptr; }));
}

TEST_F(MomentsPaneTest, APictureOpensTheViewerAtItsPlaceAmongTheMomentsPictures)
{
    server.on(kTimelineRoute,
              momentsPage({momentJson(4, "u2",
                                      R"(,"media":[{"url":"/files/a.png"},{"url":"/files/b.png"},{"url":"/files/c.png"}])")}));
    // Records the widget the viewer was opened from, the slide ids and the starting index.
    QList<std::tuple<QWidget *, QStringList, int>> opened;
    DskMomentsBoard inputs = board;
    inputs.openImages = [&opened](QWidget *from, QList<DskMomentSlide> slides, int start) {
        QStringList ids;
        for (const DskMomentSlide &slide : slides)
            ids << slide.id;
        opened.append({from, ids, start});
    };
    makePane(DskMomentsScope::friends, inputs);
    QWidget *tile = nullptr;
    // Names end in the moment's id and the picture's index from 0, so 4-1 is the second of three.
    // The assignment inside the condition keeps the tile that was found.
    ASSERT_TRUE(spinUntil([&] { return (tile = find(QStringLiteral("dsk-moment-media-4-1"))) != nullptr; }));
    QTest::mouseClick(tile, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(std::get<0>(opened.first()), pane.get());
    // All the moment's pictures are handed over in order, with index 1 as the start, so the viewer
    // can move both ways from the clicked one.
    EXPECT_EQ(std::get<1>(opened.first()),
              (QStringList{QStringLiteral("moment-4-0"), QStringLiteral("moment-4-1"), QStringLiteral("moment-4-2")}));
    EXPECT_EQ(std::get<2>(opened.first()), 1);
}

} // namespace
} // namespace orvane::test
