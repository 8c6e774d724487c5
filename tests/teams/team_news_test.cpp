/*
 * Runs the team news feature against a scripted server: the loader that collects pending join
 * applications, the badge that counts them, the mark that draws a count, and the page where they
 * are decided. Loader, badge and page all begin with the joined-teams route, so the tests count
 * requests on kJoinedRoute to learn how many loads ran. Where an answer has to come late,
 * FakeReply::never() holds the request and server.answerHeld() releases it. Routes and teams are
 * scripted before the badge is bound or the page opened, because either one starts a load. The
 * badge is shared with the page, so page tests read their effect from badge.count().
 */
#include "team_news_fixture.h"

#include "core/transport/core_exception.h"
#include "shot.h"
#include "teams/news/team_news_stat_mark.h"
#include "ui/kit/friend_request_count_badge.h"
#include "ui/kit/avatar.h"
#include "ui/kit/ovix_button.h"

#include <QContextMenuEvent>

namespace orvane::test {
namespace {

// ---- The loader ------------------------------------------------------------------------

class TeamNewsLoaderTest : public TeamNewsFixture
{
protected:
    // Blocks until the coroutine is done. A CoreException thrown by the load comes out of this
    // call, which is what the failure test catches.
    QList<TeamNewsGroup> loadNews() { return runTask(loadManagedTeamNews(QStringLiteral("ov1"), QStringLiteral("tok"), client)); }
};

// Each reply claims has_more with an empty item list, so the loader has to end the listing by its
// own rules and not by trusting the flag.
TEST_F(TeamNewsLoaderTest, TheListingStopsAtFiftyPagesOrARepeatedToken)
{
    struct Case
    {
        const char *name;
        std::function<QString(int page)> token; // the next token of the n-th page (from 1)
        int pages;
    };
    // A fresh token per page leaves the page limit as the sole stop. With "same", page 1 hands out
    // the token, page 2 returns it again, and the listing ends after 2 requests. An empty token
    // leaves nothing to ask with, so 1 request is enough.
    const QList<Case> cases{
        {"endless has-more", [](int page) { return QStringLiteral("p%1").arg(page); }, kTeamNewsMaxPages},
        {"repeated token", [](int) { return QStringLiteral("same"); }, 2},
        {"empty token", [](int) { return QString(); }, 1},
    };
    for (const Case &c : cases) {
        int served = 0;
        // The handler holds references to this iteration's served and c, so the load has to run
        // inside the same iteration. The counter goes up before token() is called, which makes the
        // first page number 1.
        server.on(kJoinedRoute, [&](const RecordedRequest &) {
            ++served;
            return FakeReply::ok(friendsJson(QJsonObject{{"items", QJsonArray{}}, {"has_more", true},
                                                         {"next_token", c.token(served)}}));
        });
        EXPECT_TRUE(loadNews().isEmpty()) << c.name;
        EXPECT_EQ(served, c.pages) << c.name;
    }
}

// Six teams are served and three survive: t1, t5 and t6. The other three drop out for different
// reasons, and none of them makes the load fail.
TEST_F(TeamNewsLoaderTest, KeepsManagedTeamsSortedAndSkipsOnlyMissingOrForbiddenOnes)
{
    // Of the three applications the accepted and the expired one must be filtered out, leaving id
    // 1 as the single pending entry.
    serve(owned("t1", "周末徒步", {application(1, "ov300"), application(2, "ov301", "accepted"),
                                   application(3, "ov302", "expired")}));
    NewsTeam gone = owned("t2", "已解散");
    // A 404 on the profile means the team no longer exists, so it is skipped quietly.
    gone.profileStatus = 404;
    serve(gone);
    NewsTeam forbidden = owned("t3", "没权限");
    // Here the profile can be read but the applications answer 403. That too drops this team
    // alone.
    forbidden.applicationsStatus = 403;
    serve(forbidden);
    NewsTeam member = owned("t4", "只是成员", {application(4, "ov303")});
    // With another owner and the plain member role, ov1 does not manage t4, although an
    // application is waiting there.
    member.owner = QStringLiteral("ov9");
    member.members = {{"ov1", "member"}};
    serve(member);
    NewsTeam blank = owned("t5", "  ");
    // Both the profile name and the listed name are blank, so the group has to fall back to the
    // generic title checked below. The owner is someone else, so managing rights can come from the
    // member entries alone.
    blank.listedName = QStringLiteral(" ");
    blank.owner = QStringLiteral("ov9");
    // The first entry with the account's id is passed over: its role is not a managing one.
    blank.members = {{"ov1", "member"}, {"ov1", "manager"}};
    serve(blank);
    NewsTeam listed = owned("t6", "");
    // The profile has no name here, so the listed one is used, with the spaces around it trimmed
    // off.
    listed.listedName = QStringLiteral(" 读书会 ");
    listed.avatar = QStringLiteral("http://img/t6.png");
    serve(listed);

    const QList<TeamNewsGroup> groups = loadNews();
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].name, QStringLiteral("周末徒步"));
    EXPECT_EQ(groups[1].name, QStringLiteral("群聊"));
    EXPECT_EQ(groups[1].teamId, QStringLiteral("t5"));
    EXPECT_EQ(groups[2].name, QStringLiteral("读书会"));
    EXPECT_EQ(groups[2].avatarUrl, QStringLiteral("http://img/t6.png"));
    ASSERT_EQ(groups[0].pending.size(), 1);
    EXPECT_EQ(groups[0].pending[0].id, 1);
    // The total is 1 because t5 and t6 are kept as groups with no pending application.
    EXPECT_EQ(teamNewsPendingCount(groups), 1);
    // A member's applications are never read.
    EXPECT_EQ(server.count(QStringLiteral("GET /api/v1/teams/t4/join-applications")), 0);
}

// The counterpart of the skipping test. A server error, an expired login or a forbidden profile
// must surface as an exception, since a shortened list would look like a complete one.
TEST_F(TeamNewsLoaderTest, OtherFailuresFailTheWholeLoad)
{
    struct Case
    {
        const char *name;
        int profile;
        int applications;
        qint64 status;
    };
    // The same status can mean different things by route: 403 on the applications skips a team,
    // while 403 on the profile fails the whole load.
    for (const Case &c : {Case{"applications 500", 200, 500, 500}, Case{"profile 403", 403, 200, 403},
                          Case{"applications 401", 200, 401, 401}}) {
        // Removes the team of the previous case, so that the statuses set below are the single
        // cause of the failure.
        teams.clear();
        NewsTeam team = owned("t1", "周末徒步", {application(1, "ov300")});
        team.profileStatus = c.profile;
        team.applicationsStatus = c.applications;
        serve(team);
        try {
            loadNews();
            // Reached when loadNews() returns normally, which would mean the failure was
            // swallowed.
            ADD_FAILURE() << c.name << ": the load went through";
        } catch (const CoreException &failure) {
            EXPECT_EQ(failure.status(), c.status) << c.name;
        }
    }
}

// ---- The badge -------------------------------------------------------------------------

class TeamNewsBadgeTest : public TeamNewsFixture
{
protected:
    // Binding starts the first load, and the pump lets its request go out. The badge gets the
    // manual clock, so polls happen when a test advances time.
    void bindBadge()
    {
        badge.bind(QStringLiteral("ov1"), client, QStringLiteral("tok"), time, false);
        friendsPump();
    }
    // Waits for the running load to end. It says nothing about a load that has not begun, so tests
    // that expect another one also check loads().
    bool settled() { return spinUntil([this] { return !badge.loading(); }); }
    int loads() const { return server.count(kJoinedRoute); }
};

// Refreshing while a load runs must leave one follow-up load behind, however often it was asked
// for.
TEST_F(TeamNewsBadgeTest, RefreshesDuringALoadCollapseIntoOneMore)
{
    serve(owned("t1", "周末徒步", {application(1, "ov300"), application(2, "ov301")}));
    // The first listing is held open so that the refreshes below fall inside it. The second reply
    // is for the follow-up load.
    server.on(kJoinedRoute, QList<FakeReply>{FakeReply::never(), joinedReply()});
    bindBadge();
    ASSERT_TRUE(badge.loading());
    for (int i = 0; i < 3; ++i)
        badge.refresh();
    server.answerHeld(joinedReply());
    // Three refreshes during one load give 1 + 1 = 2 loads, not 4.
    ASSERT_TRUE(spinUntil([this] { return loads() == 2 && !badge.loading(); }));
    // Gives a surplus third load the chance to show itself before the count is checked again.
    friendsPump();
    EXPECT_EQ(loads(), 2);
    EXPECT_EQ(badge.count(), 2);
}

// A count published by hand is newer than a load already under way, so that load's result has to
// be discarded.
TEST_F(TeamNewsBadgeTest, APublishedCountWinsOverTheLoadRunningAndCountsTheUnseenHistory)
{
    addHistory("t8", TeamExitKind::Kicked, "旧群", 1);
    addHistory("t9", TeamExitKind::Dissolved, "散了的群", 2);
    ASSERT_EQ(ledger.unreadHistoryCount(), 2);
    serve(owned("t1", "周末徒步", {application(1, "ov300")}));
    server.on(kJoinedRoute, QList<FakeReply>{FakeReply::never(), joinedReply()});
    bindBadge();
    badge.publish(5);
    // 5 published applications plus 2 unseen history entries make 7.
    EXPECT_EQ(badge.count(), 7);
    // The late listing leads to one pending application. If it were applied, the badge would fall
    // to 1 + 2 = 3.
    server.answerHeld(joinedReply());
    ASSERT_TRUE(settled());
    friendsPump();
    EXPECT_EQ(badge.count(), 7);
    // A negative count is clamped to 0, so the 2 history entries are what remains.
    badge.publish(-3);
    EXPECT_EQ(badge.count(), 2);
    EXPECT_EQ(badge.pendingCount(), 0);
}

// Checks first that polling works, then that unbinding ends it, since a poll that never ran would
// make the second half pass for nothing.
TEST_F(TeamNewsBadgeTest, UnbindZeroesTheCountAndStopsThePoll)
{
    serve(owned("t1", "周末徒步", {application(1, "ov300")}));
    bindBadge();
    ASSERT_TRUE(settled());
    ASSERT_EQ(badge.count(), 1);
    EXPECT_EQ(time.nextDueIn(), TeamNewsBadge::kPollPeriod);
    // Moving the manual clock by one period fires the poll, which is the second load.
    time.advance(TeamNewsBadge::kPollPeriod);
    ASSERT_TRUE(settled());
    EXPECT_EQ(loads(), 2);

    badge.unbind();
    EXPECT_EQ(badge.count(), 0);
    EXPECT_FALSE(badge.polling());
    // No timer may stay armed on the clock, or it would fire for an account that is no longer
    // bound.
    EXPECT_EQ(time.activeTimers(), 0);
    time.advance(std::chrono::minutes(2));
    // An explicit refresh is ignored as well while nothing is bound, so the load count stays at 2.
    badge.refresh();
    friendsPump();
    EXPECT_EQ(loads(), 2);
}

// The watch turns the main window's visibility into starting and stopping the badge's poll.
TEST_F(TeamNewsBadgeTest, AHiddenWindowStopsThePollAndShowingItRefreshesAtOnce)
{
    serve(owned("t1", "周末徒步", {application(1, "ov300")}));
    QWidget main;
    main.show();
    TeamNewsWindowWatch watch(&main, badge);
    bindBadge();
    ASSERT_TRUE(settled());
    ASSERT_EQ(loads(), 1);

    // A change of focus alone keeps the poll.
    badge.didChangeAppLifecycleState(AppLifecycleState::Inactive);
    EXPECT_TRUE(badge.polling());

    main.hide();
    EXPECT_FALSE(badge.polling());
    // Time passing while the window is hidden must not cause a request.
    time.advance(std::chrono::minutes(2));
    friendsPump();
    EXPECT_EQ(loads(), 1);

    main.show();
    // The clock is not moved before this wait, so the second load comes from showing the window
    // and not from a poll that fell due.
    ASSERT_TRUE(spinUntil([this] { return loads() == 2; }));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(badge.polling());
    time.advance(TeamNewsBadge::kPollPeriod);
    ASSERT_TRUE(spinUntil([this] { return loads() == 3; }));

    // Minimizing has to count as hidden even though the window was not closed or hidden by a call.
    main.showMinimized();
    EXPECT_FALSE(badge.polling());
}

TEST(TeamNewsStatMarkTest, NothingBelowOneElseThePillAndTheDot)
{
    QWidget host;
    auto *none = new TeamNewsStatMark(0, "newsBadge", "newsDot", &host);
    auto *many = new TeamNewsStatMark(120, "manyBadge", "manyDot", &host);
    // isVisible() is false for children of a window that is not shown, so the host must be shown
    // before the checks.
    host.show();
    EXPECT_EQ(none->sizeHint(), QSize(0, 0));
    // For a count of 0 the inner widget still exists, but it is hidden and the mark asks for no
    // space.
    EXPECT_FALSE(host.findChild<QWidget *>("newsBadge")->isVisible());
    auto *pill = host.findChild<FriendRequestCountBadge *>("manyBadge");
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->text(), QStringLiteral("99+"));
    EXPECT_TRUE(host.findChild<QWidget *>("manyDot")->isVisible());
    EXPECT_EQ(host.findChild<QWidget *>("manyDot")->size(), QSize(8, 8));
    // The width is made of the pill, a gap of 4 and the dot of 8, and 120 is drawn as "99+".
    EXPECT_EQ(many->sizeHint().width(), pill->sizeHint().width() + 4 + 8);
}

// ---- The page --------------------------------------------------------------------------

class TeamNewsPageTest : public TeamNewsFixture
{
protected:
    OvixButton *button(const QString &key) const { return FriendsFixture::find<OvixButton>(key); }
};

// An accepted application leaves nothing to decide, so t1 gets no header. The empty state stays
// away too, because the account does manage a team.
TEST_F(TeamNewsPageTest, ManagedTeamsWithoutRequestsShowOnlyTheHistory)
{
    serve(owned("t1", "周末徒步", {application(1, "ov300", "accepted")}));
    openNews();
    EXPECT_FALSE(shows("teamNewsEmpty"));
    EXPECT_FALSE(FriendsFixture::find("teamNewsGroup-t1"));
    EXPECT_TRUE(shows("teamNewsHistory"));
    EXPECT_EQ(text("teamNewsHistoryEmpty"), QStringLiteral("暂无记录"));
}

// No team is served and no history added, the one combination here that brings up the empty state.
TEST_F(TeamNewsPageTest, NoManagedTeamAndNoHistoryReadsNoTeamToManage)
{
    openNews();
    EXPECT_TRUE(shows("teamNewsEmpty"));
}

TEST_F(TeamNewsPageTest, AcceptingATeamsLastRequestRemovesItsHeaderAndLowersTheBadge)
{
    serve(owned("t1", "周末徒步", {application(1, "ov300", "pending", "  我是小王 ")}));
    serve(owned("t2", "读书会", {application(2, "ov301"), application(3, "ov302")}));
    decideAsServer("t1", 1);
    QStringList cloud;
    // Stands in for the cloud side and records each call as "team account action", so the test can
    // check that it was told once and with which action.
    openNews([&cloud](QString teamId, QString accid, QString action) -> QCoro::Task<void> {
        cloud.append(teamId + ' ' + accid + ' ' + action);
        co_return;
    });
    // One pending application in t1 and two in t2 give 3.
    EXPECT_EQ(badge.count(), 3);
    EXPECT_EQ(text("teamNewsGroupCount-t1"), QStringLiteral("1 条待审批"));
    EXPECT_EQ(text("teamNewsGroupCount-t2"), QStringLiteral("2 条待审批"));
    EXPECT_EQ(text("teamNewsMessage-1"), QStringLiteral("我是小王"));
    // Application 2 carries no message, so the row shows the waiting text in its place.
    // Application 1 shows its own message, trimmed.
    EXPECT_EQ(text("teamNewsMessage-2"), QStringLiteral("待审批"));
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("team_news_page.png")));
    }

    friendsClick(button("teamNewsAccept-1"));
    // t1 had a single request, so its header goes with the row. The badge then drops from 3 to 2
    // without a new bind.
    ASSERT_TRUE(spinUntil([this] { return !FriendsFixture::find("teamNewsGroup-t1"); }));
    EXPECT_EQ(cloud, QStringList{"t1 ov300 accept"});
    EXPECT_EQ(badge.count(), 2);
    EXPECT_TRUE(shows("teamNewsGroup-t2"));
}

TEST_F(TeamNewsPageTest, ADoubleAcceptSendsOneDecisionAndHoldsTheRowsOtherButton)
{
    serve(owned("t1", "周末徒步", {application(1, "ov300")}));
    // The decision is never answered, which keeps the row busy for the rest of the test.
    server.on(decisionRoute("t1", 1), FakeReply::never());
    openNews();
    friendsClick(button("teamNewsAccept-1"));
    EXPECT_TRUE(shows("teamNewsBusy-1-accept"));
    EXPECT_FALSE(button("teamNewsAccept-1"));
    EXPECT_FALSE(button("teamNewsReject-1")->isEnabled());
    // Calls the state directly, past the button that is already gone, to prove that the state
    // itself refuses a second decision. It returns at once, as waiting for the held answer would
    // hang here.
    runTask(news->state().decide("t1", news->state().groups()[0].pending[0], "accept"));
    friendsClick(button("teamNewsReject-1"));
    friendsPump();
    EXPECT_EQ(server.count(decisionRoute("t1", 1)), 1);
}

TEST_F(TeamNewsPageTest, FailuresGatherInOneNumberedDialog)
{
    serve(owned("t1", "周末徒步", {application(1, "ov300"), application(2, "ov301")}));
    const FakeReply refused = FakeReply::json(500, R"({"code":500,"msg":"审批失败"})");
    server.on(decisionRoute("t1", 1), refused);
    server.on(decisionRoute("t1", 2), refused);
    openNews();
    friendsClick(button("teamNewsAccept-1"));
    friendsClick(button("teamNewsReject-2"));
    // Both decisions must have failed before the dialog is examined, since the second failure has
    // to join the dialog of the first.
    ASSERT_TRUE(spinUntil([this] { return news->state().failures().size() == 2; }));
    friendsPump();
    EXPECT_EQ(window.findChildren<TwinShowerRoute *>("teamNewsFailDialog").size(), 1);
    EXPECT_TRUE(text("teamNewsFail-1").startsWith(QStringLiteral("1. 周末徒步 · 通过：")));
    EXPECT_TRUE(text("teamNewsFail-2").startsWith(QStringLiteral("2. 周末徒步 · 拒绝：")));
    // The rows are usable again.
    EXPECT_TRUE(button("teamNewsAccept-1")->hasAction());
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("team_news_failures.png")));
    }

    friendsClick(button("teamNewsFailOk"));
    // The dialog has to be gone before the row underneath can be clicked again.
    ASSERT_TRUE(spinUntil([this] { return !news->failureDialog(); }));
    friendsClick(button("teamNewsAccept-1"));
    ASSERT_TRUE(spinUntil([this] { return shows("teamNewsFail-3"); }));
    EXPECT_TRUE(shows("teamNewsFail-1"));
    EXPECT_TRUE(shows("teamNewsFail-2"));
}

// A history line is identified by its kind and its team together, so t7 can have three lines and
// lose just one.
TEST_F(TeamNewsPageTest, DroppingAKickedLineDropsThatTeamsKickedLinesOnly)
{
    addHistory("t7", TeamExitKind::Kicked, "羽毛球", 1);
    addHistory("t7", TeamExitKind::Joined, "羽毛球", 2);
    addHistory("t7", TeamExitKind::Dissolved, "羽毛球", 3);
    addHistory("t8", TeamExitKind::Kicked, " 网球", 4);
    openNews();
    // Opening the page marks the four entries as seen, while the list itself keeps them.
    EXPECT_EQ(ledger.unreadHistoryCount(), 0);
    ASSERT_EQ(news->state().history().size(), 4);
    EXPECT_TRUE(text("teamNewsHistoryLine-kicked-t8").contains(QStringLiteral(" · 2023-")));
    // A name that starts with a space gets the letter of its first other character.
    auto *face = FriendsFixture::find<OvixTeamAvatar>("teamNewsHistoryAvatar-kicked-t8");
    ASSERT_TRUE(face);
    EXPECT_EQ(face->faces().value(0).text, QStringLiteral("网"));
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("team_news_history.png")));
    }

    // The swipe action deletes without asking, so the list goes from 4 to 3 straight away.
    friendsClick(button("teamNewsHistorySwipe-kicked-t7"));
    ASSERT_TRUE(spinUntil([this] { return news->state().history().size() == 3; }));
    friendsPump();
    EXPECT_FALSE(FriendsFixture::find("teamNewsHistory-kicked-t7"));
    EXPECT_TRUE(shows("teamNewsHistory-joined-t7"));
    EXPECT_TRUE(shows("teamNewsHistory-dissolved-t7"));
    EXPECT_TRUE(shows("teamNewsHistory-kicked-t8"));

    // The right click asks first.
    QWidget *line = FriendsFixture::find("teamNewsHistory-kicked-t8");
    QContextMenuEvent click(QContextMenuEvent::Mouse, line->rect().center(), line->mapToGlobal(line->rect().center()));
    // sendEvent delivers the event directly to the line, so no real mouse or window system is
    // involved.
    QCoreApplication::sendEvent(line, &click);
    friendsPump();
    ASSERT_TRUE(spinUntil([this] { return shows("teamNewsHistoryDelete-confirm"); }));
    EXPECT_TRUE(text("teamNewsHistoryDelete-text").contains(QStringLiteral("网球")));
    friendsClick(button("teamNewsHistoryDelete-confirm"));
    ASSERT_TRUE(spinUntil([this] { return news->state().history().size() == 2; }));
    EXPECT_FALSE(FriendsFixture::find("teamNewsHistory-kicked-t8"));
}

// Covers both calls a closed page can leave behind: the listing and a decision.
TEST_F(TeamNewsPageTest, APageClosedMidLoadOrMidDecisionChangesNothing)
{
    serve(owned("t1", "周末徒步", {application(1, "ov300"), application(2, "ov301")}));
    // 9 is a marker that no load of this data could produce, so a change made by the closed page
    // would be noticed.
    badge.publish(9);
    server.on(kJoinedRoute, QList<FakeReply>{FakeReply::never(), joinedReply()});
    news = push(new TeamNewsPage(newsInputs()));
    ASSERT_TRUE(spinUntil([this] { return server.count(kJoinedRoute) == 1; }));
    stack->pop();
    friendsPump();
    // The pointer turns null once the page is deleted, which proves that the answer below arrives
    // after its death.
    ASSERT_FALSE(news);
    server.answerHeld(joinedReply());
    friendsPump();
    // A load that still reported its result would have put the badge at 2.
    EXPECT_EQ(badge.count(), 9);

    server.on(decisionRoute("t1", 1), FakeReply::never());
    openNews();
    EXPECT_EQ(badge.count(), 2);
    friendsClick(button("teamNewsAccept-1"));
    ASSERT_TRUE(spinUntil([this] { return server.count(decisionRoute("t1", 1)) == 1; }));
    stack->pop();
    friendsPump();
    ASSERT_FALSE(news);
    server.answerHeld(FakeReply::ok(friendsJson(application(1, "ov300", "accepted"))));
    friendsPump();
    friendsPump();
    // The late acceptance would have lowered the count to 1 if the dead page had still handled it.
    EXPECT_EQ(badge.count(), 2);
}

} // namespace
} // namespace orvane::test
