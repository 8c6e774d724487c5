/*
 * Follows one join application through a team's owner, the badge and the news page against a
 * development server. The badge learns of the application by polling on the manual clock, and the
 * page then accepts it and clears the badge. The ledger is bound before the badge and the page use
 * it.
 */
#include "../friends/friends_dev_fixture.h"

#include "im/teams/team_exit_log.h"
#include "teams/news/team_news_badge.h"
#include "teams/news/team_news_page.h"
#include "ui/kit/ovix_button.h"

namespace orvane::test {
namespace {

// 艾丽丝 runs a team on the development server; 鲍勃 asks to join it.
class TeamNewsDevTest : public FriendsDevFixture
{
protected:
    // Unbind and pump while badge, ledger and clock are still alive, so that pending work can
    // finish against them.
    ~TeamNewsDevTest() override
    {
        badge.unbind();
        friendsPump();
    }

    // Declared before the badge, which refers to it and is destroyed first.
    TeamExitLog ledger{time};
    TeamNewsBadge badge{ledger};
};

TEST_F(TeamNewsDevTest, AnApplicationShowsOnTheNextPollAndAcceptingItMakesAMember)
{
    const TeamProfile team = runTask(client->createTeam(alice.token, QStringLiteral("周末徒步"), {}));
    runTask(ledger.bind(alice.accid));
    badge.bind(alice.accid, client, alice.token, time, false);
    ASSERT_TRUE(spinUntil([this] { return !badge.loading(); }));
    // A baseline of 0 makes the later 1 the work of this application.
    EXPECT_EQ(badge.count(), 0);

    const TeamJoinApplication asked = runTask(client->applyJoinTeam(bob.token, team.teamId, QStringLiteral("我是鲍勃")));
    EXPECT_EQ(asked.status, QStringLiteral("pending"));
    EXPECT_EQ(badge.count(), 0);
    // Applying alone leaves the count at 0; a full poll period has to pass.
    time.advance(TeamNewsBadge::kPollPeriod);
    ASSERT_TRUE(spinUntil([this] { return badge.count() == 1 && !badge.loading(); }));

    TeamNewsInputs inputs;
    inputs.screens = screens();
    inputs.screens.session = alice;
    inputs.ledger = &ledger;
    inputs.badge = &badge;
    // The test has already bound the ledger itself.
    inputs.bindLedger = false;
    auto *news = push(new TeamNewsPage(std::move(inputs)));
    ASSERT_TRUE(spinUntil([news] { return !news->state().loading(); }));
    friendsPump();
    ASSERT_TRUE(find(QStringLiteral("teamNewsGroup-") + team.teamId));
    friendsClick(find<OvixButton>(QStringLiteral("teamNewsAccept-") + QString::number(asked.id)));
    // The group held this single application, so it goes away once that is accepted, and the badge
    // drops without a poll.
    ASSERT_TRUE(spinUntil([&] { return !find(QStringLiteral("teamNewsGroup-") + team.teamId); }));
    EXPECT_EQ(badge.count(), 0);

    // Asks the server as the applicant, which proves the membership apart from what the page
    // shows.
    const JoinedTeamPage joined = runTask(client->joinedTeams(bob.token, bob.accid, QString(), std::nullopt));
    ASSERT_EQ(joined.items.size(), 1);
    EXPECT_EQ(joined.items[0].teamId, team.teamId);
    // The next poll agrees.
    time.advance(TeamNewsBadge::kPollPeriod);
    ASSERT_TRUE(spinUntil([this] { return !badge.loading(); }));
    friendsPump();
    EXPECT_EQ(badge.count(), 0);
}

} // namespace
} // namespace orvane::test
