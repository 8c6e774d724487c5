// The member count under an open team chat's title on the development server: a member who
// joins while the chat is open is counted at once, from the IM service's team events, without
// waiting for the list's next reload.
#include "e2e_two_users_fixture.h"

#include "app/root/ovix_app.h"
#include "app/session/session_store.h"
#include "run_task.h"

#include <QLabel>

namespace orvane::test {
namespace {

using TeamMemberCountEndToEnd = TwoUsersEndToEndTest;

SessionInfo ownerSessionOf(const TwoUsersEngine &engine)
{
    return runTask(engine.root->services().sessionStore->load()).value_or(SessionInfo{});
}

// The "n 人" line of the open conversation's head; empty when none is shown.
QString stageMembers(const TwoUsersEngine &engine)
{
    for (auto *label : engine.root->findChildren<QLabel *>(QStringLiteral("dsk-stage-members"))) {
        if (label->isVisible())
            return label->text();
    }
    return QString();
}

TEST_F(TeamMemberCountEndToEnd, AnApprovedApplicantIsCountedInTheOpenChatsHeadAtOnce)
{
    const QString teamName = QStringLiteral("周末爬山");
    const Pair pair = registerAliceAndBob(QStringLiteral("在吗"));
    const SessionInfo carol = registerNamed(QStringLiteral("carol@example.test"), QStringLiteral("卡萝尔"));
    ASSERT_NO_FATAL_FAILURE(startAliceAndBob());
    ASSERT_TRUE(waitFor([&] { return listRowOf(*alice, bobName) >= 0; }));

    const SessionInfo owner = ownerSessionOf(*alice);
    const TeamProfile team = runTask(client->createTeam(owner.token, teamName, {pair.bob.accid}));
    ASSERT_TRUE(waitFor([&] { return listRowOf(*alice, teamName) >= 0 && listRowOf(*bob, teamName) >= 0; }));
    ASSERT_NO_FATAL_FAILURE(clickListRow(*alice, teamName));
    ASSERT_NO_FATAL_FAILURE(clickListRow(*bob, teamName));
    ASSERT_TRUE(waitFor([&] {
        return stageMembers(*alice) == QStringLiteral("2 人") && stageMembers(*bob) == QStringLiteral("2 人");
    })) << stageMembers(*alice).toStdString() << " / " << stageMembers(*bob).toStdString();

    // Carol applies; Alice approves.
    std::unique_ptr<ImClient> carolIm = signInIm(carol);
    runTask(client->applyJoinTeam(carol.token, team.teamId, QStringLiteral("我是卡萝尔")));
    const QList<TeamJoinApplication> waiting = runTask(client->joinApplications(owner.token, team.teamId));
    ASSERT_EQ(waiting.size(), 1);
    runTask(client->decideJoinApplication(owner.token, team.teamId, waiting.first().id, QStringLiteral("accept")));

    // Real answers only: the test clock stands still, so no timed reload of the list runs.
    EXPECT_TRUE(spinUntil(
        [&] { return stageMembers(*alice) == QStringLiteral("3 人") && stageMembers(*bob) == QStringLiteral("3 人"); },
        std::chrono::seconds(10)))
        << stageMembers(*alice).toStdString() << " / " << stageMembers(*bob).toStdString();
    shoot(*alice, QStringLiteral("team-count-after-join"));

    // Bob leaves: both heads that are still open count one fewer.
    runTask(client->leaveTeam(ownerSessionOf(*bob).token, team.teamId));
    EXPECT_TRUE(spinUntil([&] { return stageMembers(*alice) == QStringLiteral("2 人"); }, std::chrono::seconds(10)))
        << stageMembers(*alice).toStdString();
}

} // namespace
} // namespace orvane::test
