/*
 * Drives the block list page against a loopback server that hands out fifty accounts at a time,
 * and checks paging, retry, unblocking, reload on events and late answers. A test fills the
 * blocked list or overrides a route, then usually calls open(), which waits for the first page;
 * scrollToEnd() brings the footer into view, and that is what asks for the next page. The default
 * list handler reads the blocked list when a request arrives, so a later change alters what the
 * next read returns. Results are taken from widgets found by object name and from the server's
 * request record.
 */
#include "friends_fixture.h"

#include "friends/blocklist_page.h"
#include "friends/blocklist_state.h"
#include "friends/friend_page_kit.h"
#include "imsdk/nim_user_service.h"
#include "shot.h"
#include "ui/kit/twin_shower_card.h"

#include <QScrollArea>
#include <QScrollBar>

namespace orvane::test {
namespace {

// The accounts ov1 blocked, as the loopback server keeps them: pages of 50 by page token, and
// removal by account.
class BlocklistPageTest : public FriendsFixture
{
protected:
    BlocklistPageTest()
    {
        // Tokens count pages: "p2" gives 2 * 50 = 100, so of 120 accounts it returns indexes 100
        // to 119 and, as 150 is not below 120, no token follows. A request without a token starts
        // at 0.
        server.on(QStringLiteral("GET /api/v1/blocks"), [this](const RecordedRequest &request) {
            const QString token = request.query.queryItemValue(QStringLiteral("page_token"));
            // Scripted replies are taken only by requests that carry a token, so the first page is
            // served from the list even while a failure is queued for the next.
            if (!token.isEmpty() && !pageReplies.isEmpty())
                return pageReplies.takeFirst();
            const int from = token.isEmpty() ? 0 : token.mid(1).toInt() * 50;
            QJsonArray items;
            for (int i = from; i < qMin(int(blocked.size()), from + 50); ++i)
                items.append(QJsonObject{{QStringLiteral("accid"), blocked[i].first},
                                         {QStringLiteral("nickname"), blocked[i].second}});
            const bool more = from + 50 < blocked.size();
            // The flag can be forced on while next_token stays tied to the real remainder, giving
            // a reply that promises more but has no token to ask with.
            QJsonObject reply{{QStringLiteral("items"), items}, {QStringLiteral("has_more"), more || moreWithoutToken}};
            if (more)
                reply.insert(QStringLiteral("next_token"), QStringLiteral("p%1").arg(from / 50 + 1));
            return FakeReply::ok(friendsJson(reply));
        });
    }

    void block(int count)
    {
        for (int i = 0; i < count; ++i)
            blocked.append({QStringLiteral("ov%1").arg(100 + i), QStringLiteral("黑%1").arg(i)});
    }

    void serveRemoval(const QString &accid)
    {
        // The entry leaves the list itself, so a list read after the removal no longer has it. The
        // account is captured by value because the handler runs after this method has returned.
        server.on(QStringLiteral("DELETE /api/v1/blocks/") + accid, [this, accid](const RecordedRequest &) {
            blocked.removeIf([&accid](const auto &entry) { return entry.first == accid; });
            return FakeReply::ok();
        });
    }

    BlocklistPage *open()
    {
        auto *page = push(new BlocklistPage(screens(), &events));
        EXPECT_TRUE(spinUntil([page] { return !page->state()->loading(); }));
        friendsPump();
        return page;
    }

    // Scrolls the list to its end and lets a page asked for there arrive (unless the server
    // holds it).
    void scrollToEnd(BlocklistPage *page, bool wait = true)
    {
        // The maximum is read at each call because it changes as rows are added. When no page was
        // asked for, loadingMore() is already false and the wait ends at once; with a held answer
        // it would not turn false, hence the wait flag.
        QScrollBar *bar = page->list()->scroll()->verticalScrollBar();
        bar->setValue(bar->maximum());
        friendsPump();
        if (wait)
            spinUntil([page] { return !page->state()->loadingMore(); });
        friendsPump();
    }

    QList<RecordedRequest> pageRequests() const
    {
        QList<RecordedRequest> pages;
        // The exact path keeps out removals, whose path goes on with the account, and arrival
        // order is kept so tests can index the pages.
        for (const RecordedRequest &request : server.requests())
            if (request.method == "GET" && request.path == QStringLiteral("/api/v1/blocks"))
                pages.append(request);
        return pages;
    }

    int rows() const
    {
        int count = 0;
        // isVisibleTo() asks whether a row would show with the window, so rows scrolled out of
        // sight count too; only hidden ones do not.
        for (const QWidget *row : window.findChildren<QWidget *>())
            if (row->objectName().startsWith(QStringLiteral("blocklist-row-")) && row->isVisibleTo(&window))
                ++count;
        return count;
    }

    QString labelText(const QString &key) const
    {
        const auto *label = find<QLabel>(key);
        return label ? label->text() : QStringLiteral("<none>");
    }

    NimUserService events;
    QList<std::pair<QString, QString>> blocked;
    // Used from the front, one for each request with a page token; once empty, the handler answers
    // from the list again.
    QList<FakeReply> pageReplies;
    bool moreWithoutToken = false;
};

TEST_F(BlocklistPageTest, AHundredAndTwentyAreReadAsFiftyFiftyAndTwentyAsTheEndComesIntoView)
{
    block(120);
    BlocklistPage *page = open();
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("friends_blocklist.png")));
    }
    EXPECT_EQ(rows(), 50);
    ASSERT_EQ(pageRequests().size(), 1) << "the footer is out of view";
    EXPECT_EQ(pageRequests()[0].query.queryItemValue(QStringLiteral("limit")), QStringLiteral("50"));
    EXPECT_FALSE(pageRequests()[0].query.hasQueryItem(QStringLiteral("page_token")));
    EXPECT_TRUE(find(QStringLiteral("blocklist-footer")));

    scrollToEnd(page);
    EXPECT_EQ(rows(), 100);
    scrollToEnd(page);
    EXPECT_EQ(rows(), 120);
    const QList<RecordedRequest> pages = pageRequests();
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[1].query.queryItemValue(QStringLiteral("page_token")), QStringLiteral("p1"));
    EXPECT_EQ(pages[2].query.queryItemValue(QStringLiteral("page_token")), QStringLiteral("p2"));
    EXPECT_EQ(pages[2].query.queryItemValue(QStringLiteral("limit")), QStringLiteral("50"));
    EXPECT_FALSE(find(QStringLiteral("blocklist-footer")));
    scrollToEnd(page);
    EXPECT_EQ(pageRequests().size(), 3);
}

TEST_F(BlocklistPageTest, APageThatSaysMoreWithoutATokenShowsNoFooter)
{
    block(3);
    // Three accounts fit in one page, so the handler sends has_more true without next_token; the
    // page must treat that as the end.
    moreWithoutToken = true;
    BlocklistPage *page = open();
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(page->state()->footer(), BlocklistState::Footer::none);
    EXPECT_FALSE(find(QStringLiteral("blocklist-footer")));
}

TEST_F(BlocklistPageTest, AFailedPageSendsNothingUntilRetry)
{
    block(60);
    // One failure only: the request for p1 uses it up, so the retry gets the real accounts at
    // indexes 50 to 59.
    pageReplies = {failure()};
    BlocklistPage *page = open();
    scrollToEnd(page);
    ASSERT_EQ(pageRequests().size(), 2);
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("服务器开小差了")});
    ASSERT_TRUE(find(QStringLiteral("blocklist-more-retry")));
    EXPECT_EQ(rows(), 50) << "what was shown stays";
    // The footer stays in view: nothing more is sent while nobody taps.
    scrollToEnd(page);
    // Leaving the end and coming back brings the footer into view afresh, which must not count as
    // a retry.
    page->list()->scroll()->verticalScrollBar()->setValue(0);
    scrollToEnd(page);
    EXPECT_EQ(pageRequests().size(), 2);
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("friends_blocklist_retry.png")));
    }

    friendsClick(find(QStringLiteral("blocklist-more-retry")));
    ASSERT_TRUE(spinUntil([this] { return rows() == 60; }));
    ASSERT_EQ(pageRequests().size(), 3);
    EXPECT_EQ(pageRequests()[2].query.queryItemValue(QStringLiteral("page_token")), QStringLiteral("p1"));
    EXPECT_FALSE(find(QStringLiteral("blocklist-footer")));
}

TEST_F(BlocklistPageTest, UnblockingTheOnlyOneAsksFirstThenLeavesTheEmptyText)
{
    // A nickname of blanks counts as none: both the row and the question fall back to the general
    // word for a user.
    blocked = {{QStringLiteral("ov5"), QStringLiteral("  ")}};
    serveRemoval(QStringLiteral("ov5"));
    open();
    EXPECT_EQ(labelText(QStringLiteral("blocklist-name-ov5")), QStringLiteral("用户"));

    // Cancelling, or closing the question, sends nothing.
    friendsClick(find(QStringLiteral("blocklist-remove-ov5")));
    ASSERT_TRUE(find(QStringLiteral("blocklist-remove-dialog")));
    EXPECT_EQ(labelText(QStringLiteral("blocklist-remove-text")), QStringLiteral("将 用户 移出黑名单？对方不会自动回到群聊。"));
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("friends_blocklist_confirm.png")));
    }
    friendsClick(find(QStringLiteral("blocklist-remove-cancel")));
    friendsClick(find(QStringLiteral("blocklist-remove-ov5")));
    // The button has no meta-object of its own: findChild would take any button for it.
    QWidget *close = nullptr;
    for (QWidget *shown : window.findChildren<QWidget *>())
        if (dynamic_cast<TwinShowerCloseButton *>(shown) && shown->isVisible())
            close = shown;
    ASSERT_TRUE(close);
    friendsClick(close);
    ASSERT_TRUE(spinUntil([this] { return !find(QStringLiteral("blocklist-remove-dialog")); }));
    EXPECT_EQ(requests(QStringLiteral("DELETE /api/v1/blocks/ov5")), 0);

    friendsClick(find(QStringLiteral("blocklist-remove-ov5")));
    friendsClick(find(QStringLiteral("blocklist-remove-confirm")));
    ASSERT_TRUE(spinUntil([this] { return find(QStringLiteral("blocklist-empty")) && find(QStringLiteral("blocklist-empty"))->isVisible(); }));
    EXPECT_EQ(requests(QStringLiteral("DELETE /api/v1/blocks/ov5")), 1);
    EXPECT_EQ(labelText(QStringLiteral("blocklist-empty")), QStringLiteral("暂无黑名单成员"));
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("已移出黑名单")});
}

TEST_F(BlocklistPageTest, AFailedUnblockKeepsTheListAndAFailedLoadOffersRetry)
{
    block(2);
    server.on(QStringLiteral("DELETE /api/v1/blocks/ov100"), failure());
    BlocklistPage *page = open();
    friendsClick(find(QStringLiteral("blocklist-remove-ov100")));
    friendsClick(find(QStringLiteral("blocklist-remove-confirm")));
    ASSERT_TRUE(spinUntil([this] { return !toasts().isEmpty(); }));
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("服务器开小差了")});
    EXPECT_EQ(rows(), 2);

    // Replaces the paging handler: the first list read fails and the second, sent by the retry
    // button, returns an empty list.
    server.on(QStringLiteral("GET /api/v1/blocks"), QList<FakeReply>{failure(), FakeReply::ok(R"({"items":[]})")});
    runTask(page->state()->reload());
    friendsPump();
    EXPECT_EQ(labelText(QStringLiteral("blocklist-error")), QStringLiteral("服务器开小差了"));
    friendsClick(find(QStringLiteral("blocklist-retry")));
    ASSERT_TRUE(spinUntil([this] { return find(QStringLiteral("blocklist-empty")) && find(QStringLiteral("blocklist-empty"))->isVisible(); }));
}

TEST_F(BlocklistPageTest, ABlockEventFromElsewhereReloadsThroughTheLoadingState)
{
    block(1);
    BlocklistPage *page = open();
    EXPECT_EQ(rows(), 1);
    // The server list changes before the event, because the event only triggers a new read: the
    // name shown below comes from the server, as the event was given just the account.
    blocked.append({QStringLiteral("ov7"), QStringLiteral("新拉黑")});
    Q_EMIT events.blockListAdded(NimUser{QStringLiteral("ov7")});
    // Checked before any spin, so the loading state must be set while the signal is being
    // delivered.
    EXPECT_TRUE(page->state()->loading());
    ASSERT_TRUE(spinUntil([page] { return !page->state()->loading(); }));
    friendsPump();
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(labelText(QStringLiteral("blocklist-name-ov7")), QStringLiteral("新拉黑"));

    blocked.clear();
    Q_EMIT events.blockListRemoved(QStringLiteral("ov7"));
    ASSERT_TRUE(spinUntil([this] { return find(QStringLiteral("blocklist-empty")) && find(QStringLiteral("blocklist-empty"))->isVisible(); }));
    EXPECT_EQ(pageRequests().size(), 3);
}

// The page gone while its first page, a later page or a removal is on the way.
TEST_F(BlocklistPageTest, APageGoneWhileItsCallsRunDropsTheAnswers)
{
    block(60);
    server.on(QStringLiteral("GET /api/v1/blocks"), FakeReply::never());
    push(new BlocklistPage(screens(), &events));
    // open() would wait for a load that does not end here; waiting for the request to arrive
    // instead makes sure the pop happens with the call under way.
    ASSERT_TRUE(spinUntil([this] { return pageRequests().size() == 1; }));
    stack->pop();
    friendsPump();
    server.answerHeld(FakeReply::ok(R"({"items":[],"has_more":false})"));
    friendsPump();

    QJsonArray items;
    for (int i = 0; i < 50; ++i)
        items.append(friendJson(QStringLiteral("ov%1").arg(100 + i), QStringLiteral("黑")));
    // The first page arrives with a token and the next is held, so the new page has a list to act
    // on while a later page hangs.
    server.on(QStringLiteral("GET /api/v1/blocks"),
              QList<FakeReply>{FakeReply::ok(friendsJson(QJsonObject{{"items", items}, {"has_more", true}, {"next_token", "p1"}})),
                               FakeReply::never()});
    server.on(QStringLiteral("DELETE /api/v1/blocks/ov100"), FakeReply::never());
    BlocklistPage *page = open();
    friendsClick(find(QStringLiteral("blocklist-remove-ov100")));
    friendsClick(find(QStringLiteral("blocklist-remove-confirm")));
    scrollToEnd(page, false);
    ASSERT_TRUE(spinUntil([this] { return pageRequests().size() == 3 && requests(QStringLiteral("DELETE /api/v1/blocks/ov100")) == 1; }));
    stack->pop();
    friendsPump();
    // Sent after the pop and before the held answers, so a live connection to the old page would
    // show as a fourth request.
    Q_EMIT events.blockListAdded(NimUser{QStringLiteral("ov9")});
    server.answerHeld(FakeReply::ok(R"({"items":[],"has_more":false})"));
    friendsPump();
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_EQ(pageRequests().size(), 3) << "a page that is gone follows no event";
}

} // namespace
} // namespace orvane::test
