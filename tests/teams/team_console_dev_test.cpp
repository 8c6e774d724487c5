/*
 * Runs the team console against the development server, so roles, limits and refusals come from
 * its real rules and not from scripted replies. The fixture creates a team with two accounts and
 * opens the console as the manager. Tests act through the page, through direct client calls or
 * through the server's admin commands, then check both what the page shows and what the server
 * recorded. Decisions made outside the page reach it when the test emits a team event.
 */
#include "../friends/friends_dev_fixture.h"

#include "im/teams/team_events.h"
#include "run_task.h"
#include "teams/console/team_console_state.h"
#include "teams/profile/team_profile_page.h"
#include "teams/profile/team_profile_state.h"

namespace orvane::test {
namespace {

// 艾丽丝 owns a team in which 鲍勃 is a manager; 鲍勃 opens its console on the development
// server.
class TeamConsoleDevTest : public FriendsDevFixture
{
protected:
    // Bob joins as an ordinary member when the team is created and is promoted afterwards, with
    // Alice's token because she is the owner.
    TeamConsoleDevTest()
    {
        makeFriends(alice, bob);
        team = runTask(client->createTeam(alice.token, QStringLiteral("周末爬山"), {bob.accid}));
        runTask(client->addTeamManager(alice.token, team.teamId, bob.accid));
    }

    // The team must exist first. The client and session from `screens()` are replaced so that the
    // page acts with Bob's token.
    void openAsBob()
    {
        TeamProfileInputs inputs;
        inputs.screens = screens();
        inputs.screens.client = client;
        inputs.screens.session = bob;
        inputs.teamId = team.teamId;
        // The page gets a pointer to the fixture's own source, so a test can emit on it and reach
        // this page.
        inputs.teamEvents = &events;
        inputs.console = true;
        page = push(new TeamProfilePage(std::move(inputs)));
        ASSERT_TRUE(waitLoaded());
    }

    // Also false if the page has gone or is still loading when the wait runs out.
    bool waitLoaded()
    {
        const bool done = spinUntil([this] { return page && !page->state().loading(); });
        friendsPump();
        return done;
    }

    // Gives an empty string for a missing or hidden label, so it can be polled while the page
    // rebuilds.
    QString text(const QString &key) const
    {
        const auto *label = find<QLabel>(key);
        return label && label->isVisible() ? label->text() : QString();
    }

    TeamProfile team;
    TeamEventSource events;
    QPointer<TeamProfilePage> page;
};

// The toast reports only that the request was accepted, as the wiping itself happens later.
TEST_F(TeamConsoleDevTest, AManagerWipesTheMemoryWithThePasswordThatNoLogLineCarries)
{
    openAsBob();
    ASSERT_TRUE(find(QStringLiteral("teamMemoryWipe"))->isVisible());
    friendsClick(find(QStringLiteral("teamMemoryWipe")));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("teamMemoryWipePassword")); }));
    friendsType(find(QStringLiteral("teamMemoryWipePassword")), QStringLiteral("Passw0rd!"));
    friendsClick(find(QStringLiteral("teamMemoryWipeConfirm")));
    ASSERT_TRUE(spinUntil([&] {
        return toasts().contains(QStringLiteral("已提交销毁群记忆。完成后各端会清除本地记录，不可恢复"));
    })) << toasts().join('|').toStdString();
    EXPECT_EQ(served(QStringLiteral("POST /api/v1/teams/") + team.teamId + QStringLiteral("/memory-wipe")), 1);
    // Searches the whole collected log for the password typed above, after the request has been
    // served.
    for (const QString &line : std::as_const(log))
        EXPECT_FALSE(line.contains(QStringLiteral("Passw0rd!"))) << line.toStdString();
}

// The first request is filed before the console opens, so the first load already shows it under
// review.
TEST_F(TeamConsoleDevTest, TheStatusLineFollowsTheAdministratorsDecisionOnTheLatestRequest)
{
    const TeamQuotaRequest first = runTask(client->submitTeamUpgradeRequest(bob.token, team.teamId, 2, QString()));
    openAsBob();
    EXPECT_EQ(text(QStringLiteral("teamQuotaStatus")), QStringLiteral("付费升级申请审核中"));
    EXPECT_TRUE(dev.admin(QStringLiteral("upgrade %1 approve").arg(first.id)).contains(QStringLiteral("approved")));
    // The later request, rejected, outranks the approved earlier one.
    const TeamQuotaRequest second = runTask(client->submitTeamUpgradeRequest(bob.token, team.teamId, 3, QString()));
    ASSERT_GT(second.id, first.id);
    EXPECT_TRUE(dev.admin(QStringLiteral("upgrade %1 reject 请先完成付款").arg(second.id)).contains(QStringLiteral("rejected")));
    // The admin commands bypass the page, which goes on showing the old status until this event
    // makes it read the team again.
    Q_EMIT events.events(TeamRefresh{team.teamId, std::nullopt, {}});
    ASSERT_TRUE(spinUntil([&] { return text(QStringLiteral("teamQuotaStatus")) == QStringLiteral("付费升级申请已驳回：请先完成付款"); }))
        << text(QStringLiteral("teamQuotaStatus")).toStdString();
    // Rejecting the second request leaves the limit granted by the first in place.
    EXPECT_EQ(text(QStringLiteral("teamQuotaApply-value")), QStringLiteral("上限 500 人")) << "the approval raised the limit";
}

TEST_F(TeamConsoleDevTest, TheServerRefusesTheOwnersControlsToAManager)
{
    openAsBob();
    // A manager's console has no mute mode; a stale one that sends it anyway is refused.
    ASSERT_FALSE(find(QStringLiteral("teamMuteAll"))->isVisible());
    // Goes straight to the client with Bob's token, since the hidden control cannot be clicked.
    EXPECT_THROW(runTask(client->setTeamChatBanned(bob.token, team.teamId, 1)), std::exception);
    // A manager resigns from the console, which closes.
    friendsClick(find(QStringLiteral("teamResignManager")));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("teamResignConfirm")); }));
    friendsClick(find(QStringLiteral("teamResignConfirm")));
    ASSERT_TRUE(spinUntil([&] { return pushed->done(); }));
    // Reads the team again as Alice, so the role is checked on the server and not in the closed
    // page.
    const TeamProfile after = runTask(client->getTeam(alice.token, team.teamId));
    for (const TeamMemberInfo &member : after.members)
        if (member.accid == bob.accid)
            EXPECT_EQ(member.role, QStringLiteral("member"));
}

} // namespace
} // namespace orvane::test
