/*
 * Drives the notice list and detail pages with real clicks and scrolling against a local server.
 * The list loads twenty notices at a time and reports the loaded ids to the ledger; clicking a row
 * pushes a detail page, which marks its id read and so lowers the unread count. By holding answers
 * back, tests look at the loading states and at pages closed too early. Layout, deletion and
 * replies all run on the event loop, so it has to be pumped before widgets or the ledger are
 * checked.
 */
#include "notices/pages/ops_notice_detail_page.h"
#include "notices/pages/ops_notice_list_page.h"

#include "core/api/io_core_client.h"
#include "core/base/core_time.h"
#include "fake_server.h"
#include "notices/notice_detail_body.h"
#include "notices/notice_rich_text.h"
#include "notices/ops/ops_notice_ledger.h"
#include "notices/pages/ops_notice_detail_state.h"
#include "notices/pages/ops_notice_list_model.h"
#include "notices/pages/ops_notice_list_state.h"
#include "notices/pages/ops_notice_page_parts.h"
#include "run_task.h"
#include "shot.h"
#include "shot_font.h"
#include "ui/kit/app_bar_scroll_slots.h"
#include "ui/nav/page_stack.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Also the stem of the detail routes, which append a slash and the id.
const QString kListRoute = QStringLiteral("GET /api/v1/notices");
// Given in UTC. Tests compare the shown time with this value put through the same formatter, so
// they do not depend on the machine's time zone.
const QString kPublished = QStringLiteral("2026-05-04T08:09:10Z");

// Closed pages may wait for a deferred delete, which processEvents() does not run for objects
// released at the same loop level, so those events are sent by hand. Several rounds are needed
// because a layout, reply or deletion can queue more work.
void opsPump()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A loopback product server holding `count` notices (newest, the highest id, first) that it
// pages by offset cursor; a window with a page stack the pages are pushed on; the process's
// ledger emptied before and after.
class OpsNoticePagesTest : public ::testing::Test
{
protected:
    OpsNoticePagesTest()
    {
        ledger().resetForTest();
        window.resize(420, 760);
        stack = new PageStack(&window);
        stack->resize(window.size());
        stack->setRoot(new QWidget, {QStringLiteral("root")});
        // isVisible() is true only when every ancestor is shown as well, so the visibility checks
        // rest on this.
        window.show();
        // Reads `hold` and `count` when a request comes in, so a test can change both between
        // requests. A first request has no cursor; its empty value converts to 0, the start of the
        // list.
        server.on(kListRoute, [this](const RecordedRequest &request) {
            if (hold)
                return FakeReply::never();
            return pageReply(request.query.queryItemValue(QStringLiteral("cursor")).toInt());
        });
    }

    ~OpsNoticePagesTest() override
    {
        // Requests still held are answered first and the pages deleted next, while client and
        // server still exist. The ledger is emptied last, so nothing the pages do on their way out
        // stays for the next test.
        server.answerHeld(FakeReply::json(503, "{}"));
        opsPump();
        delete stack;
        opsPump();
        ledger().resetForTest();
    }

    static OpsNoticeLedger &ledger() { return OpsNoticeLedger::instance(); }

    // Carries no body, as in a list entry; tests that need a detail answer add body_text and
    // body_html themselves.
    static QJsonObject noticeJson(qint64 id)
    {
        return QJsonObject{{QStringLiteral("id"), id},
                           {QStringLiteral("title"), QStringLiteral("系统维护通知 %1").arg(id)},
                           {QStringLiteral("summary"), QStringLiteral("本周六凌晨将进行服务升级，期间消息可能延迟送达 %1").arg(id)},
                           {QStringLiteral("published_at"), kPublished},
                           {QStringLiteral("images"), QJsonArray()}};
    }

    // `from` is an offset, not an id. With 45 notices, 0 gives ids 45 to 26 and cursor 20, 20
    // gives 25 to 6 and cursor 40, and 40 gives 5 to 1 with no cursor, which tells the page that
    // the list has ended.
    FakeReply pageReply(int from) const
    {
        QJsonArray items;
        for (int i = from; i < qMin(count, from + 20); ++i)
            items.append(noticeJson(count - i));
        QJsonObject page{{QStringLiteral("items"), items}};
        if (from + 20 < count)
            page.insert(QStringLiteral("next_cursor"), from + 20);
        return FakeReply::ok(compact(page));
    }

    // The replies are used up in order, one for each request, so a failure can be followed by a
    // success.
    void detailReply(qint64 id, QList<FakeReply> replies)
    {
        server.on(kListRoute + QLatin1Char('/') + QString::number(id), std::move(replies));
    }

    OpsNoticePagesInputs inputs() const
    {
        OpsNoticePagesInputs made;
        made.client = client;
        made.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        return made;
    }

    // Pass false when the answer is held back, since waiting for loading to end would then fail.
    // `list` points at the newest page, and tests leave it alone once they have popped that page.
    OpsNoticeListPage *openList(bool wait = true)
    {
        list = new OpsNoticeListPage(inputs());
        stack->open(list, {QStringLiteral("opsNotices")});
        opsPump();
        if (wait) {
            EXPECT_TRUE(spinUntil([this] { return !list->state()->loading(); }));
            opsPump();
        }
        return list;
    }

    QList<RecordedRequest> listRequests() const
    {
        QList<RecordedRequest> found;
        // Matches the exact path, so requests for a single notice are not counted.
        for (const RecordedRequest &request : server.requests())
            if (request.path == QStringLiteral("/api/v1/notices"))
                found.append(request);
        return found;
    }

    void scrollTo(int value)
    {
        list->list()->verticalScrollBar()->setValue(value);
        opsPump();
    }
    void scrollToEnd() { scrollTo(list->list()->verticalScrollBar()->maximum()); }

    // A failed ASSERT leaves only this helper, not the calling test, which goes on and may fail
    // again further down.
    void click(QWidget *widget)
    {
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
        opsPump();
    }

    void clickRow(qint64 id)
    {
        // The row is brought into view first, because a click can only hit what is on screen. An
        // item view takes its mouse input through the viewport, so the click is sent there.
        list->list()->scrollTo(list->model()->index(list->model()->rowOf(id)));
        opsPump();
        const QRect rect = list->rowRect(id);
        ASSERT_FALSE(rect.isEmpty()) << id;
        QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        opsPump();
    }

    // Looks a widget up by object name in the whole window, hidden ones included, so callers check
    // visibility on their own. A widget of another type gives null, just like a missing one.
    template<typename T = QWidget>
    T *find(const QString &key) const
    {
        return dynamic_cast<T *>(window.findChild<QWidget *>(key));
    }

    // Null when the stack has nothing on top or when the top page is of another kind, so it also
    // tells whether a click opened a detail.
    OpsNoticeDetailPage *topDetail() const
    {
        return stack->top() ? dynamic_cast<OpsNoticeDetailPage *>(stack->top()->page()) : nullptr;
    }

    QSet<qint64> loadedIds() const
    {
        QSet<qint64> ids;
        for (const OpsNoticeSummary &item : list->state()->items())
            ids.insert(item.id);
        return ids;
    }

    // Declared before the client, whose initializer needs the server's address; members are
    // destroyed in reverse order, so the server also outlasts the fixture's client.
    FakeServer server;
    std::shared_ptr<CoreClient> client = std::make_shared<IoCoreClient>(server.baseUrl());
    int count = 0;
    bool hold = false;
    QWidget window;
    PageStack *stack = nullptr;
    OpsNoticeListPage *list = nullptr;
};

TEST_F(OpsNoticePagesTest, FortyFiveNoticesLoadAsTwentyTwentyAndFiveWhileScrolling)
{
    count = 45;
    openList();
    ASSERT_EQ(listRequests().size(), 1);
    EXPECT_EQ(listRequests()[0].query.queryItemValue(QStringLiteral("limit")), QStringLiteral("20"));
    EXPECT_FALSE(listRequests()[0].query.hasQueryItem(QStringLiteral("cursor")));
    EXPECT_EQ(list->model()->itemCount(), 20);
    EXPECT_FALSE(list->model()->hasLoadingRow());
    // The ledger is to hold exactly the ids loaded so far, which is checked again after each
    // further page.
    EXPECT_EQ(ledger().listed(), loadedIds());
    const QModelIndex first = list->model()->index(0);
    EXPECT_EQ(first.data(OpsNoticeListModel::KeyRole).toString(), QStringLiteral("opsNoticeItem-45"));
    EXPECT_EQ(first.data(OpsNoticeListModel::SummaryKeyRole).toString(), QStringLiteral("opsNoticeSummary-45"));
    EXPECT_EQ(first.data(OpsNoticeListModel::WhenRole).toString(), opsNoticeWhen(parseCoreTimeText(kPublished)));

    // Just out of reach of the end nothing more is asked for.
    const int end = list->list()->verticalScrollBar()->maximum();
    // Without a scroll range longer than the reach, the next position would be clamped at the top
    // and prove nothing.
    ASSERT_GT(end, kOpsNoticePagingReach);
    // One step outside the reach, the nearest position that must not load.
    scrollTo(end - kOpsNoticePagingReach - 1);
    EXPECT_EQ(listRequests().size(), 1);

    // Each pair is the cursor the page must send and the number of rows afterwards: 20 more make
    // 40, and the last 5 make 45.
    const QList<std::pair<QString, int>> pages = {{QStringLiteral("20"), 40}, {QStringLiteral("40"), 45}};
    for (const auto &[cursor, loaded] : pages) {
        // Holding the answer keeps the page in its loading state long enough to look at it.
        hold = true;
        scrollToEnd();
        ASSERT_EQ(listRequests().size(), loaded == 40 ? 2 : 3);
        EXPECT_EQ(listRequests().last().query.queryItemValue(QStringLiteral("cursor")), cursor);
        // The loading row shows while the page is on its way, and one scroll asks only once.
        EXPECT_TRUE(list->model()->hasLoadingRow());
        EXPECT_EQ(list->model()->rowCount(), list->model()->itemCount() + 1);
        // Moves away from the end and back while the request is open. The maximum is read again
        // because the loading row has made the list longer.
        scrollTo(list->list()->verticalScrollBar()->maximum() - 10);
        scrollToEnd();
        EXPECT_EQ(listRequests().size(), loaded == 40 ? 2 : 3);
        // Switched off before the held request is answered, so a request made in response would
        // get a normal reply instead of hanging.
        hold = false;
        server.answerHeld(pageReply(cursor.toInt()));
        ASSERT_TRUE(spinUntil([this] { return !list->state()->loadingMore(); }));
        opsPump();
        EXPECT_EQ(list->model()->itemCount(), loaded);
        EXPECT_FALSE(list->model()->hasLoadingRow());
        EXPECT_EQ(ledger().listed(), loadedIds());
    }
    EXPECT_FALSE(list->state()->hasMore());
    // The last page had no cursor, so reaching the end again must leave the total at three
    // requests.
    scrollToEnd();
    EXPECT_EQ(listRequests().size(), 3);
    EXPECT_EQ(ledger().listed().size(), 45);
    EXPECT_EQ(ledger().unreadCount(), 45);
}

TEST_F(OpsNoticePagesTest, NoNoticesShowTheEmptyLineWhoseRetryLoadsFromTheStart)
{
    // `count` is still 0, so the server answers successfully with an empty list.
    openList();
    auto *empty = find<QLabel>(QStringLiteral("opsNoticeEmpty"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("暂无公告"));
    EXPECT_FALSE(list->list()->isVisible());
    {
        // The font object lives only for this block, so the rest of the test runs without it.
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("ops_notice_list_empty.png")));
    }

    // The server has notices from now on; the retry must ask without a cursor, as a fresh start
    // does.
    count = 3;
    click(find(QStringLiteral("opsNoticeRetry")));
    ASSERT_TRUE(spinUntil([this] { return list->model()->itemCount() == 3; }));
    opsPump();
    ASSERT_EQ(listRequests().size(), 2);
    EXPECT_FALSE(listRequests()[1].query.hasQueryItem(QStringLiteral("cursor")));
    EXPECT_TRUE(list->list()->isVisible());
    EXPECT_EQ(ledger().listed(), (QSet<qint64>{1, 2, 3}));
}

TEST_F(OpsNoticePagesTest, AFailedFirstPageShowsWhyAndAFailedNextPageKeepsTheList)
{
    struct Case
    {
        const char *name;
        FakeReply reply;
        QString shown;
    };
    // The first row shows the server's own message. The second is a successful reply whose title
    // is a number: it fails as a whole, and the page falls back to its general text.
    const QList<Case> cases = {
        {"server message", FakeReply::json(500, R"({"code":500,"msg":"公告服务维护中"})"), QStringLiteral("公告服务维护中")},
        {"a title that is no text", FakeReply::ok(R"({"items":[{"id":1,"title":5}]})"), QStringLiteral("公告加载失败")},
    };
    for (const Case &c : cases) {
        server.on(kListRoute, c.reply);
        openList();
        auto *error = find<QLabel>(QStringLiteral("opsNoticeError"));
        ASSERT_TRUE(error) << c.name;
        EXPECT_TRUE(error->isVisible()) << c.name;
        EXPECT_EQ(error->text(), c.shown) << c.name;
        EXPECT_TRUE(find(QStringLiteral("opsNoticeRetry"))->isVisible()) << c.name;
        // The failed page has to go before the next case, or the lookup by name could find its
        // label again.
        stack->pop();
        opsPump();
    }

    // A next page that fails: the twenty stay, no failure shows, scrolling tries again.
    count = 45;
    // The replies are built here, not on request, so `count` must be set beforehand. In order they
    // serve the first page, the failing next page and the repeated attempt.
    server.on(kListRoute, QList<FakeReply>{pageReply(0), FakeReply::json(500, R"({"code":500,"msg":"忙"})"), pageReply(20)});
    openList();
    ASSERT_EQ(list->model()->itemCount(), 20);
    // The cases above made requests too, so later checks count from here.
    const qsizetype asked = listRequests().size();
    scrollToEnd();
    ASSERT_TRUE(spinUntil([this] { return !list->state()->loadingMore(); }));
    opsPump();
    EXPECT_EQ(list->model()->itemCount(), 20);
    EXPECT_TRUE(list->list()->isVisible());
    EXPECT_FALSE(list->model()->hasLoadingRow());
    // Failure of a next page is silent: the label is missing altogether, not just hidden.
    EXPECT_FALSE(find<QLabel>(QStringLiteral("opsNoticeError")));
    EXPECT_EQ(ledger().listed().size(), 20);
    // Resting at the end, the list does not ask again by itself.
    opsPump();
    EXPECT_EQ(listRequests().size(), asked + 1);
    // Only a scroll triggers another attempt, so the list is moved away from the end and back.
    scrollTo(0);
    scrollToEnd();
    ASSERT_TRUE(spinUntil([this] { return list->model()->itemCount() == 40; }));
}

TEST_F(OpsNoticePagesTest, OpeningAnUnreadNoticeMarksItReadEvenWhenItsDetailFails)
{
    count = 3;
    openList();
    ASSERT_EQ(ledger().unreadCount(), 3);
    detailReply(2, {FakeReply::json(404, R"({"code":404,"msg":"公告不存在"})")});
    clickRow(2);
    OpsNoticeDetailPage *detail = topDetail();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->objectName(), QStringLiteral("opsNoticeDetail"));
    ASSERT_TRUE(spinUntil([detail] { return !detail->state()->loading(); }));
    opsPump();
    auto *error = find<QLabel>(QStringLiteral("opsNoticeDetailError"));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("公告不存在"));
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("ops_notice_detail_error.png")));
    }
    // Being shown is what marks the notice read, not a successful load, so the count drops from 3
    // to 2 despite the 404.
    EXPECT_TRUE(ledger().has(2));
    EXPECT_EQ(ledger().unreadCount(), 2);

    // Esc goes back to the list; opening the same notice again lowers nothing more.
    QTest::keyClick(detail, Qt::Key_Escape);
    opsPump();
    EXPECT_EQ(stack->top()->page(), list);
    clickRow(2);
    ASSERT_TRUE(topDetail());
    EXPECT_EQ(ledger().unreadCount(), 2);
}

TEST_F(OpsNoticePagesTest, ADetailThatFailedLoadsOnRetryWithItsTitleTimeAndBody)
{
    QJsonObject notice = noticeJson(7);
    notice.insert(QStringLiteral("body_text"), QStringLiteral("正文"));
    notice.insert(QStringLiteral("body_html"), QStringLiteral("<p>升级内容：<b>更快</b>的消息同步</p>"));
    // The first request has its connection closed without an answer; the retry gets the full
    // notice.
    detailReply(7, {FakeReply::close(), FakeReply::ok(compact(notice))});
    // Opened straight from a summary, which shows that the detail page works without a list
    // beneath it.
    auto *detail = new OpsNoticeDetailPage(inputs(), OpsNoticeSummary{7, QStringLiteral("系统维护通知 7")});
    stack->open(detail);
    ASSERT_TRUE(spinUntil([detail] { return !detail->state()->loading(); }));
    opsPump();
    ASSERT_TRUE(find(QStringLiteral("opsNoticeDetailError")));
    // There is no body until a load succeeds, which is why the wait after the retry watches for
    // it.
    EXPECT_FALSE(detail->body());

    click(find(QStringLiteral("opsNoticeDetailRetry")));
    ASSERT_TRUE(spinUntil([detail] { return detail->body() != nullptr; }));
    opsPump();
    auto *title = find<QLabel>(QStringLiteral("opsNoticeDetailTitle"));
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->text(), QStringLiteral("系统维护通知 7"));
    EXPECT_GE(title->font().weight(), QFont::DemiBold);
    EXPECT_EQ(find<QLabel>(QStringLiteral("opsNoticeDetailTime"))->text(), opsNoticeWhen(parseCoreTimeText(kPublished)));
    EXPECT_EQ(detail->body()->objectName(), QStringLiteral("opsNoticeDetailBody"));
    // The notice has both an HTML and a plain body; the HTML one is used and no plain text view is
    // made.
    ASSERT_TRUE(detail->body()->richText());
    EXPECT_FALSE(detail->body()->plainText());
}

TEST_F(OpsNoticePagesTest, AListClosedBeforeItsAnswerChangesNothing)
{
    count = 45;
    // The server's ids run from 1 to 45, so 99 would vanish if the closed list still reported its
    // page.
    ledger().replaceListed({99});
    hold = true;
    openList(false);
    ASSERT_TRUE(list->state()->loading());
    EXPECT_TRUE(find(QStringLiteral("opsNoticeLoading"))->isVisible());
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("ops_notice_list_loading.png")));
    }
    stack->pop();
    opsPump();
    // The answer comes after the page was popped. It is a valid first page, so only the page's
    // closing can keep it out of the ledger.
    server.answerHeld(pageReply(0));
    ASSERT_TRUE(spinUntil([this] { return server.count(kListRoute) == 1; }));
    opsPump();
    EXPECT_EQ(ledger().listed(), QSet<qint64>{99});

    // Closed while its next page is on its way.
    hold = false;
    openList();
    hold = true;
    scrollToEnd();
    ASSERT_TRUE(list->state()->loadingMore());
    // Holds the twenty ids of the first page; the late second page would add 25 to 6.
    const QSet<qint64> listed = ledger().listed();
    stack->pop();
    opsPump();
    server.answerHeld(pageReply(20));
    opsPump();
    EXPECT_EQ(ledger().listed(), listed);
}

TEST_F(OpsNoticePagesTest, ADetailClosedBeforeItsAnswerChangesNothing)
{
    ledger().replaceListed({5});
    detailReply(5, {FakeReply::never()});
    // Closed before its first frame: not read.
    auto *unseen = new OpsNoticeDetailPage(inputs(), OpsNoticeSummary{5});
    delete unseen;
    opsPump();
    EXPECT_FALSE(ledger().has(5));

    // Read once shown; its late answer, after the page has gone, changes nothing more.
    auto *detail = new OpsNoticeDetailPage(inputs(), OpsNoticeSummary{5});
    stack->open(detail);
    opsPump();
    EXPECT_TRUE(ledger().has(5));
    EXPECT_EQ(ledger().unreadCount(), 0);
    stack->pop();
    opsPump();
    // A complete, valid notice, so an unchanged ledger cannot be put down to a failed load.
    QJsonObject notice = noticeJson(5);
    notice.insert(QStringLiteral("body_text"), QStringLiteral("正文"));
    server.answerHeld(FakeReply::ok(compact(notice)));
    opsPump();
    EXPECT_EQ(ledger().unreadCount(), 0);
    EXPECT_EQ(ledger().listed(), QSet<qint64>{5});
}

TEST_F(OpsNoticePagesTest, TheBackControlShowsOnlyOverAPageAndWhereTheHostAllowsIt)
{
    struct Case
    {
        const char *name;
        bool pushed;
        bool allowed;
        bool back;
    };
    const QList<Case> cases = {
        {"pushed", true, true, true},
        {"pushed, host says none", true, false, false},
        {"embedded in a pane", false, true, false},
    };
    for (const Case &c : cases) {
        OpsNoticePagesInputs given = inputs();
        given.backButton = c.allowed;
        auto *page = new OpsNoticeListPage(given);
        // In the embedded case the pane becomes the page's parent and deletes it at the end of the
        // loop pass; a pushed page is popped instead.
        QWidget pane;
        if (c.pushed) {
            stack->open(page);
        } else {
            page->setParent(&pane);
            pane.show();
        }
        opsPump();
        // The button is not created at all where it does not apply, so the test looks for null and
        // not for a hidden widget.
        EXPECT_EQ(page->titleBar()->backButton() != nullptr, c.back) << c.name;
        EXPECT_EQ(page->titleBar()->title(), QStringLiteral("公告")) << c.name;
        if (c.pushed)
            stack->pop();
        opsPump();
    }
}

TEST_F(OpsNoticePagesTest, ShotsOfTheListAndOfARichDetail)
{
    ShotFont font;
    count = 6;
    // Takes the place of the paging handler and sends all six notices at once, without a cursor.
    // Notice 6 gets a very long title and notice 5 an empty summary, so the picture covers both
    // extremes of row text.
    server.on(kListRoute, [this](const RecordedRequest &) {
        QJsonArray items;
        for (int id = count; id >= 1; --id) {
            QJsonObject notice = noticeJson(id);
            if (id == 6)
                notice.insert(QStringLiteral("title"), QStringLiteral("关于调整会员服务条款、隐私政策以及第三方信息共享清单的重要更新说明"));
            if (id == 5)
                notice.insert(QStringLiteral("summary"), QString());
            items.append(notice);
        }
        return FakeReply::ok(compact(QJsonObject{{QStringLiteral("items"), items}}));
    });
    openList();
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("ops_notice_list.png")));

    QJsonObject notice = noticeJson(6);
    notice.insert(QStringLiteral("body_text"), QStringLiteral("正文"));
    notice.insert(QStringLiteral("body_html"),
                  QStringLiteral("<p>尊敬的用户：</p><p>为提供更稳定的服务，我们将于 <b>5 月 10 日 02:00–04:00</b> "
                                 "进行系统升级。期间：</p><ul><li>消息可能延迟送达</li><li>文件上传暂停</li></ul>"
                                 "<p>详情见 <a href=\"https://example.com/notice\">升级说明</a>。感谢理解！</p>"));
    // Set before the click, because opening the row requests the detail at once.
    detailReply(6, {FakeReply::ok(compact(notice))});
    clickRow(6);
    OpsNoticeDetailPage *detail = topDetail();
    ASSERT_TRUE(detail);
    // The picture is taken only once the body exists; earlier it would show the loading state.
    ASSERT_TRUE(spinUntil([detail] { return detail->body() != nullptr; }));
    opsPump();
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("ops_notice_detail.png")));
}

} // namespace
} // namespace orvane::test
