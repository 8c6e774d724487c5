/*
 * These tests drive account id parsing and the friend picker page against a scripted server. A
 * test registers a friends reply, builds the arguments, and opens the page, which returns once the
 * first load has ended, in success or failure. Rows are then clicked through the real list view,
 * and the picked friends are read back from the pushed page's result. The reply must be registered
 * before the page opens, because opening already waits for that load.
 */
#include "friends_fixture.h"

#include "friends/friend_picker_list.h"
#include "friends/friend_picker_page.h"
#include "friends/user_id_from_accid.h"
#include "shot.h"
#include "ui/kit/ovix_button.h"

#include <QListView>

namespace orvane::test {
namespace {

TEST(UserIdFromAccid, OnlyTheInternalFormGivesAPositiveId)
{
    // The prefix is matched in lower case at the very start and must be followed by ASCII digits
    // alone. Leading zeros drop out, so "ov0012" gives 12, while zero itself is refused.
    // 9223372036854775807 is the largest qint64, and one more gives no id instead of wrapping
    // round.
    const QList<std::pair<QString, std::optional<qint64>>> cases = {
        {QStringLiteral("ov123456"), 123456},
        {QStringLiteral("ov0012"), 12},
        {QStringLiteral("ov9223372036854775807"), Q_INT64_C(9223372036854775807)},
        {QStringLiteral("ov9223372036854775808"), std::nullopt}, // past 64 bits
        {QStringLiteral("ov"), std::nullopt},
        {QStringLiteral("ov12a"), std::nullopt},
        {QStringLiteral("ov0"), std::nullopt},
        {QStringLiteral("ov-5"), std::nullopt},
        {QStringLiteral("ov+5"), std::nullopt},
        {QStringLiteral("ov 5"), std::nullopt},
        {QStringLiteral("ov١٢"), std::nullopt}, // digits of another script
        {QStringLiteral("OV12"), std::nullopt},
        {QStringLiteral("123456"), std::nullopt},
        {QStringLiteral("wx_ov12"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto &[accid, id] : cases)
        EXPECT_EQ(userIdFromAccid(accid), id) << accid.toStdString();
}

// A server whose friends come in pages of 100 by page token.
class FriendPickerTest : public FriendsFixture
{
protected:
    // The handler runs after this call has returned, so it captures count by value. With 350
    // friends it answers four requests: no token, then p1, p2 and p3, the last holding 50 friends
    // and no next token.
    void serveFriends(int count)
    {
        server.on(QStringLiteral("GET /api/v1/friends"), [count](const RecordedRequest &request) {
            const QString token = request.query.queryItemValue(QStringLiteral("page_token"));
            // An empty token means the first page; otherwise the letter is cut off, so "p3" gives
            // page 3.
            const int page = token.isEmpty() ? 0 : token.mid(1).toInt();
            QJsonArray items;
            // Accids start at 100 but names at 0, so index 300 is ov400 with the name 好友300. qMin
            // cuts the last page short: for 350 friends, page 3 runs from 300 to 349.
            for (int i = page * 100; i < qMin(count, (page + 1) * 100); ++i)
                items.append(friendJson(QStringLiteral("ov%1").arg(100 + i), QStringLiteral("好友%1").arg(i)));
            // The strict comparison keeps a full last page from promising another: with 100
            // friends, 100 < 100 is false and one request is enough.
            const bool more = (page + 1) * 100 < count;
            QJsonObject reply{{QStringLiteral("items"), items}, {QStringLiteral("has_more"), more}};
            if (more)
                reply.insert(QStringLiteral("next_token"), QStringLiteral("p%1").arg(page + 1));
            return FakeReply::ok(friendsJson(reply));
        });
    }

    FriendPickerArgs args(bool single) const
    {
        FriendPickerArgs args;
        args.client = client;
        args.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        args.collation = QStringLiteral("zh");
        args.title = single ? QStringLiteral("选择联络人") : QStringLiteral("添加成员");
        args.singlePick = single;
        return args;
    }

    FriendPickerPage *open(FriendPickerArgs given)
    {
        auto *page = push(new FriendPickerPage(std::move(given)));
        // A failed read also ends loading, so the same helper serves the retry test.
        EXPECT_TRUE(spinUntil([page] { return !page->state()->loading(); }));
        friendsPump();
        return page;
    }

    // Finds the row by account, since searching or excluding friends shifts row numbers. A failed
    // ASSERT here leaves only this helper, and the test goes on.
    void clickRow(FriendPickerPage *page, const QString &accid)
    {
        const int row = page->model()->rowOf(accid);
        ASSERT_GE(row, 0) << accid.toStdString();
        QListView *list = page->list();
        // The row must be scrolled into view before its rectangle is taken, or a click on a far
        // row such as ov400 would land outside the viewport.
        list->scrollTo(page->model()->index(row));
        friendsPump();
        const QRect at = list->visualRect(page->model()->index(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
        friendsPump();
    }

    // Holds the picks only after the pushed page has finished, so wait for that first.
    QList<FriendInfo> result() const { return pushed->value()->value<QList<FriendInfo>>(); }
};

TEST_F(FriendPickerTest, FriendsAreReadInPagesOf100UpTo20Pages)
{
    // 2150 friends would need 22 pages, but reading stops after 20, which leaves 2000 rows.
    const QList<std::pair<int, int>> cases = {{350, 4}, {100, 1}, {2150, 20}};
    for (const auto &[count, pages] : cases) {
        SCOPED_TRACE(count);
        serveFriends(count);
        // The request count keeps growing across the cases, so each case compares against its own
        // start.
        const int before = requests(QStringLiteral("GET /api/v1/friends"));
        FriendPickerPage *page = open(args(false));
        EXPECT_EQ(requests(QStringLiteral("GET /api/v1/friends")) - before, pages);
        EXPECT_EQ(page->model()->rowCount(), qMin(count, 2000));
        // For the longer lists this is a follow-up page, which shows that limit and collation go
        // along with the page token too.
        const RecordedRequest &last = server.last();
        EXPECT_EQ(last.query.queryItemValue(QStringLiteral("limit")), QStringLiteral("100"));
        EXPECT_EQ(last.query.queryItemValue(QStringLiteral("collation")), QStringLiteral("zh"));
        stack->pop();
        friendsPump();
    }
}

TEST_F(FriendPickerTest, TicksHiddenByTheSearchStillCountAndConfirmReturnsThemInLoadedOrder)
{
    serveFriends(350);
    FriendPickerArgs given = args(false);
    given.excluded = {QStringLiteral("ov101")};
    FriendPickerPage *page = open(given);
    EXPECT_EQ(page->model()->rowOf(QStringLiteral("ov101")), -1) << "left out";
    EXPECT_FALSE(page->confirmButton()->hasAction());
    EXPECT_EQ(page->confirmButton()->text(), QStringLiteral("确定"));
    // The clicks are deliberately out of list order, and ov103 is clicked twice, so three ticks
    // remain: ov102, ov300 and ov400.
    clickRow(page, QStringLiteral("ov300"));
    clickRow(page, QStringLiteral("ov102"));
    clickRow(page, QStringLiteral("ov400"));
    clickRow(page, QStringLiteral("ov103"));
    clickRow(page, QStringLiteral("ov103")); // unticked again
    EXPECT_TRUE(page->model()->index(page->model()->rowOf(QStringLiteral("ov300")))
                    .data(FriendPickerModel::CheckedRole)
                    .toBool());
    EXPECT_EQ(page->model()->index(0).data(FriendPickerModel::CheckKeyRole).toString(),
              QStringLiteral("friendPickCheck-ov100"));
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("friends_picker.png")));

    // This name belongs to ov400, not ov300, and no other of the 350 names contains it, so one row
    // is left.
    friendsType(page->searchField(), QStringLiteral("好友300"));
    friendsPump();
    EXPECT_EQ(page->model()->rowCount(), 1);
    EXPECT_EQ(page->confirmButton()->text(), QStringLiteral("确定(3)"));
    page->searchField()->setText(QStringLiteral("nobody"));
    friendsPump();
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("friendPicker-empty"))->text(), QStringLiteral("没有匹配的好友"));
    EXPECT_EQ(page->confirmButton()->text(), QStringLiteral("确定(3)"));

    // Confirm is pressed while the search hides every row. The result still has all three ticks,
    // ordered as loaded and not as clicked.
    friendsClick(page->confirmButton());
    ASSERT_TRUE(pushed->waitDone());
    QStringList accids;
    for (const FriendInfo &person : result())
        accids.append(person.accid);
    EXPECT_EQ(accids, (QStringList{QStringLiteral("ov102"), QStringLiteral("ov300"), QStringLiteral("ov400")}));
}

TEST_F(FriendPickerTest, ASinglePickClosesAtOnceWithThatFriend)
{
    serveFriends(3);
    FriendPickerPage *page = open(args(true));
    EXPECT_FALSE(page->confirmButton());
    EXPECT_FALSE(page->model()->index(0).data(FriendPickerModel::CheckKeyRole).isValid()) << "no check boxes";
    // One click both picks and closes, as there is no confirm button to press.
    clickRow(page, QStringLiteral("ov101"));
    ASSERT_TRUE(pushed->waitDone());
    ASSERT_EQ(result().size(), 1);
    EXPECT_EQ(result().first().accid, QStringLiteral("ov101"));
}

TEST_F(FriendPickerTest, AFailedReadOffersRetryAndNothingToPickShowsWhy)
{
    // The replies are used in turn: the first read fails and the retry gets an empty list. Without
    // has_more, that reply also ends the paging.
    server.on(QStringLiteral("GET /api/v1/friends"), QList<FakeReply>{failure(), FakeReply::ok(R"({"items":[]})")});
    FriendPickerPage *page = open(args(false));
    EXPECT_EQ(page->state()->body(), FriendPickerState::Body::failed);
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("friendPicker-error"))->text(), QStringLiteral("服务器开小差了"));
    friendsClick(window.findChild<QWidget *>(QStringLiteral("friendPicker-retry")));
    ASSERT_TRUE(spinUntil([page] { return !page->state()->loading(); }));
    // An empty list without a search has its own text, different from the one for a search with no
    // match.
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("friendPicker-empty"))->text(), QStringLiteral("没有可添加的好友"));
}

} // namespace
} // namespace orvane::test
