/*
 * Tests the page on which a user picks one of the joined teams, from the paged read through the
 * search to the result handed back. serveTeams() plays a server that cuts its list into pages, and
 * open() pushes the picker and waits until that list is read. A tap on a row closes the page with
 * the chosen team as its result, while going back yields no team. The later tests cover the
 * coroutine wrapper used by card sharing, a retry after a failed read, and an answer that arrives
 * after the page is gone.
 */
#include "../friends/friends_fixture.h"

#include "shot.h"
#include "teams/team_picker_list.h"
#include "teams/team_picker_page.h"

#include <QListView>

namespace orvane::test {
namespace {

// A server whose joined teams come in pages of 100 by page token.
class TeamPickerTest : public FriendsFixture
{
protected:
    static inline const QString kRoute = QStringLiteral("GET /api/v1/accounts/ov1/joined-teams");

    // Answers by page token, so the handler needs no memory between requests and any number of
    // reads gets the same teams.
    void serveTeams(int count)
    {
        server.on(kRoute, [count](const RecordedRequest &request) {
            const QString token = request.query.queryItemValue(QStringLiteral("page_token"));
            // Tokens look like "p2", so dropping the first character leaves the page index. The
            // first request has no token and means page 0.
            const int page = token.isEmpty() ? 0 : token.mid(1).toInt();
            QJsonArray items;
            // For 250 teams, page 2 runs from 200 up to but not including 250, so the last page
            // holds 50 items.
            for (int i = page * 100; i < qMin(count, (page + 1) * 100); ++i) {
                // Team 2 has no name; the others mix cases.
                const QString name = i == 2 ? QString() : QStringLiteral("Weekend群%1").arg(i);
                items.append(QJsonObject{{QStringLiteral("team_id"), QStringLiteral("t%1").arg(i)},
                                         {QStringLiteral("name"), name},
                                         {QStringLiteral("member_count"), i + 3}});
            }
            // With exactly 100 teams, 100 < 100 is false, so a full first page does not promise an
            // empty second one.
            const bool more = (page + 1) * 100 < count;
            QJsonObject reply{{QStringLiteral("items"), items}, {QStringLiteral("has_more"), more}};
            if (more)
                reply.insert(QStringLiteral("next_token"), QStringLiteral("p%1").arg(page + 1));
            return FakeReply::ok(friendsJson(reply));
        });
    }

    TeamPickerArgs args() const
    {
        return TeamPickerArgs{client, SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")}, QStringLiteral("选择群")};
    }

    // Waits out the first read, whether it succeeds or fails, and pumps once more so that the
    // widgets reflect the state.
    TeamPickerPage *open()
    {
        auto *page = push(new TeamPickerPage(args()));
        EXPECT_TRUE(spinUntil([page] { return !page->state()->loading(); }));
        friendsPump();
        return page;
    }

    void clickRow(TeamPickerPage *page, const QString &teamId)
    {
        const int row = page->model()->rowOf(teamId);
        ASSERT_GE(row, 0) << teamId.toStdString();
        QListView *list = page->list();
        // A row outside the visible area cannot be hit by a mouse click, so it is scrolled into
        // view before its rectangle is asked for.
        list->scrollTo(page->model()->index(row));
        friendsPump();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(page->model()->index(row)).center());
        friendsPump();
    }
};

TEST_F(TeamPickerTest, JoinedTeamsAreReadInPagesOf100UpTo20Pages)
{
    // 2500 teams would need 25 pages, but the read stops at 20 and keeps 2000 rows. 250 teams take
    // 3 pages and 100 take one.
    const QList<std::pair<int, int>> cases = {{2500, 20}, {250, 3}, {100, 1}};
    for (const auto &[count, pages] : cases) {
        SCOPED_TRACE(count);
        serveTeams(count);
        // Requests add up over the rounds, so each round compares against its own start.
        const int before = requests(kRoute);
        TeamPickerPage *page = open();
        EXPECT_EQ(requests(kRoute) - before, pages);
        EXPECT_EQ(page->model()->rowCount(), qMin(count, 2000));
        EXPECT_EQ(server.last().query.queryItemValue(QStringLiteral("limit")), QStringLiteral("100"));
        stack->pop();
        friendsPump();
    }
}

// has_more without next_token gives nothing to ask with. The read ends after one request and keeps
// the team it already has.
TEST_F(TeamPickerTest, APageWithMoreButNoTokenEndsTheRead)
{
    server.on(kRoute, FakeReply::ok(R"({"items":[{"team_id":"t1","name":"A","member_count":2}],"has_more":true})"));
    TeamPickerPage *page = open();
    EXPECT_EQ(requests(kRoute), 1);
    EXPECT_EQ(page->model()->rowCount(), 1);
}

TEST_F(TeamPickerTest, SearchIgnoresCaseAndMatchesIdsAndATapClosesWithTheTeam)
{
    serveTeams(30);
    TeamPickerPage *page = open();
    // Team 2 is served without a name, so its id becomes the title and a fixed character its mark.
    // Its count is 2 + 3 = 5.
    const TeamPickRowRef nameless = page->model()->rowAt(page->model()->rowOf(QStringLiteral("t2")));
    ASSERT_TRUE(nameless);
    EXPECT_EQ(nameless->title, QStringLiteral("t2"));
    EXPECT_EQ(nameless->mark, QStringLiteral("群"));
    EXPECT_EQ(nameless->count, QStringLiteral("5 人"));
    EXPECT_EQ(page->model()->index(0).data(TeamPickerModel::KeyRole).toString(), QStringLiteral("teamPick-t0"));
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("teams_picker.png")));

    const QList<std::pair<QString, int>> searches = {{QStringLiteral("weekend群1"), 11}, // 1, 10..19
                                                     {QStringLiteral(" T2"), 11},        // t2, t20..t29
                                                     {QStringLiteral("nobody"), 0},
                                                     {QString(), 30}};
    // The same field is reused from search to search, so each query must filter the full list and
    // not the previous result. The last, empty query brings back all 30.
    for (const auto &[query, rows] : searches) {
        page->searchField()->setText(query);
        friendsPump();
        EXPECT_EQ(page->state()->shown().size(), rows) << query.toStdString();
    }
    EXPECT_EQ(page->model()->rowAt(0)->team.teamId, QStringLiteral("t0")) << "server order again";
    page->searchField()->setText(QStringLiteral("nobody"));
    friendsPump();
    EXPECT_EQ(find<QLabel>(QStringLiteral("teamPicker-empty"))->text(), QStringLiteral("没有匹配的群"));
    // The search for "nobody" has emptied the list, so it must be cleared before t7 can be found
    // and clicked.
    page->searchField()->clear();
    friendsPump();

    clickRow(page, QStringLiteral("t7"));
    ASSERT_TRUE(pushed->waitDone());
    // The chosen team comes back as the result of the pushed page, wrapped in a variant.
    EXPECT_EQ(pushed->value()->value<JoinedTeamItem>().teamId, QStringLiteral("t7"));
}

TEST_F(TeamPickerTest, TheCardSharingsTeamChoicePushesThePickerAndGivesThePick)
{
    serveTeams(3);
    FriendScreens shared = screens();
    // The function returned by pickTeamWith() is started but not awaited, as it finishes only
    // after the test has clicked a row in the picker it pushes.
    Started<std::optional<JoinedTeamItem>> picking(pickTeamWith(shared)(stack->top()->page()));
    friendsPump();
    auto *page = dynamic_cast<TeamPickerPage *>(top());
    ASSERT_TRUE(page);
    ASSERT_TRUE(spinUntil([page] { return !page->state()->loading(); }));
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("teamPicker-title"))->text(), QStringLiteral("选择群"));
    clickRow(page, QStringLiteral("t1"));
    ASSERT_TRUE(spinUntil([&] { return picking.done(); }));
    // There are two layers here: the finished task's value, and inside it an optional that is
    // empty when nothing was picked.
    ASSERT_TRUE(picking.value()->has_value());
    EXPECT_EQ((*picking.value())->teamId, QStringLiteral("t1"));

    // Going back gives nothing.
    Started<std::optional<JoinedTeamItem>> leaving(pickTeamWith(shared)(stack->top()->page()));
    friendsPump();
    stack->pop();
    ASSERT_TRUE(spinUntil([&] { return leaving.done(); }));
    EXPECT_FALSE(leaving.value()->has_value());
}

TEST_F(TeamPickerTest, AFailedReadOffersRetryAndAClosedPageIgnoresItsLateAnswer)
{
    // The first read fails and the retry gets an empty list, so one page passes through both the
    // error and the empty state.
    server.on(kRoute, QList<FakeReply>{failure(), FakeReply::ok(R"({"items":[]})")});
    TeamPickerPage *page = open();
    EXPECT_EQ(find<QLabel>(QStringLiteral("teamPicker-error"))->text(), QStringLiteral("服务器开小差了"));
    friendsClick(find(QStringLiteral("teamPicker-retry")));
    ASSERT_TRUE(spinUntil([page] { return !page->state()->loading(); }));
    // The text for having no teams at all differs from the one for a search without matches.
    EXPECT_EQ(find<QLabel>(QStringLiteral("teamPicker-empty"))->text(), QStringLiteral("没有可发送的群"));
    stack->pop();
    friendsPump();

    server.on(kRoute, FakeReply::never());
    QPointer<TeamPickerPage> closing = push(new TeamPickerPage(args()));
    EXPECT_TRUE(closing->state()->loading());
    stack->pop();
    friendsPump();
    // The pointer is null once the page is deleted. The answer released below therefore finds no
    // page and must not touch it.
    EXPECT_FALSE(closing);
    server.answerHeld(FakeReply::ok(R"({"items":[{"team_id":"t1","name":"A"}]})"));
    friendsPump();
}

} // namespace
} // namespace orvane::test
