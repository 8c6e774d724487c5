// A team's name in the members' conversation lists on the development server: a team made
// while its members are signed in, and then joined by one more member through an approved
// application, keeps its own name in every list and chat title instead of the generic one.
#include "e2e_two_users_fixture.h"

#include "app/root/ovix_app.h"
#include "app/session/session_store.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_conversation.h"
#include "run_task.h"

#include <QLabel>

namespace orvane::test {
namespace {

using TeamNamesEndToEnd = TwoUsersEndToEndTest;

// The session the window signed in with: the registration's session ended with that sign-in.
SessionInfo windowSession(const TwoUsersEngine &engine)
{
    return runTask(engine.root->services().sessionStore->load()).value_or(SessionInfo{});
}

QString stageTitle(const TwoUsersEngine &engine)
{
    for (auto *label : engine.root->findChildren<QLabel *>(QStringLiteral("dsk-stage-title"))) {
        if (label->isVisible())
            return label->text();
    }
    return QString();
}

TEST_F(TeamNamesEndToEnd, AMemberJoiningByApplicationLeavesTheTeamNameInEveryList)
{
    const QString teamName = QStringLiteral("周末爬山");
    const Pair pair = registerAliceAndBob(QStringLiteral("在吗"));
    const SessionInfo carol = registerNamed(QStringLiteral("carol@example.test"), QStringLiteral("卡萝尔"));
    ASSERT_NO_FATAL_FAILURE(startAliceAndBob());
    ASSERT_TRUE(waitFor([&] { return listRowOf(*alice, bobName) >= 0 && listRowOf(*bob, aliceName) >= 0; }));

    // The team is made while both are signed in: its conversation reaches them live.
    const SessionInfo owner = windowSession(*alice);
    const TeamProfile team = runTask(client->createTeam(owner.token, teamName, {pair.bob.accid}));
    ASSERT_TRUE(waitFor([&] { return listRowOf(*alice, teamName) >= 0 && listRowOf(*bob, teamName) >= 0; }))
        << listRows(*alice).join(QLatin1Char(',')).toStdString() << " / "
        << listRows(*bob).join(QLatin1Char(',')).toStdString();

    // Carol, signed in on her own client, applies; Alice approves.
    std::unique_ptr<ImClient> carolIm = signInIm(carol);
    runTask(client->applyJoinTeam(carol.token, team.teamId, QStringLiteral("我是卡萝尔")));
    const QList<TeamJoinApplication> waiting = runTask(client->joinApplications(owner.token, team.teamId));
    ASSERT_EQ(waiting.size(), 1);
    runTask(client->decideJoinApplication(owner.token, team.teamId, waiting.first().id, QStringLiteral("accept")));

    // The join's notice reaches every member: the rows move up and keep the name.
    const QString carolConversation =
        joinNimConversationId(carol.accid, NimConversationType::Team, team.teamId);
    ASSERT_TRUE(waitFor([&] {
        return runTask(carolIm->sdk->localConversationService().getConversation(carolConversation)).ok();
    }));
    const auto carolRow = runTask(carolIm->sdk->localConversationService().getConversation(carolConversation));
    ASSERT_TRUE(carolRow.data.has_value());
    EXPECT_EQ(carolRow.data->name.value_or(QString()), teamName);
    EXPECT_TRUE(waitFor([&] {
        return listRows(*alice).value(0).startsWith(teamName + QLatin1Char('|'))
               && listRows(*bob).value(0).startsWith(teamName + QLatin1Char('|'));
    })) << listRows(*alice).join(QLatin1Char(',')).toStdString() << " / "
        << listRows(*bob).join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(listRowOf(*alice, QStringLiteral("群聊")), -1);
    EXPECT_EQ(listRowOf(*bob, QStringLiteral("群聊")), -1);

    // The chat opened from the row carries the name too.
    ASSERT_NO_FATAL_FAILURE(clickListRow(*bob, teamName));
    EXPECT_TRUE(waitFor([&] { return stageTitle(*bob) == teamName; })) << stageTitle(*bob).toStdString();
    shoot(*bob, QStringLiteral("team-name-after-join"));
}

} // namespace
} // namespace orvane::test
