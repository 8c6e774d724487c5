#include "dev_fixture.h"

#include "core/transport/core_exception.h"
#include "run_task.h"

namespace orvane::test {
namespace {

// Every member's client wipes its copy of a team's history on a team-clear notice, so the
// product route that posts into a team refuses one from anybody but the owner.
class TeamClearRuleTest : public DevServerTest
{
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        owner = signedInAccount(QStringLiteral("owner@example.com"));
        alice = signedInAccount(QStringLiteral("alice@example.com"));
        befriend(owner, alice);
        team = runTask(client->createTeam(owner.token, QStringLiteral("清空规则"), {alice.accid}));
    }

    // 0 when the post went through, else the refusal's status.
    qint64 postClearNotice(const SessionInfo &from, const QString &clientId, const QString &extension)
    {
        const qint64 conversationId = runTask(client->getTeam(from.token, team.teamId)).conversationId;
        SendMessageOptions options;
        options.text = QStringLiteral("群主清空了本群聊天记录");
        options.serverExtension = extension;
        try {
            runTask(client->sendMessage(from.token, clientId, conversationId, QStringLiteral("text"), options));
        } catch (const CoreException &failure) {
            return failure.status();
        }
        return 0;
    }

    SessionInfo owner;
    SessionInfo alice;
    TeamProfile team;
};

TEST_F(TeamClearRuleTest, OnlyTheOwnerMayPostATeamClearNoticeIntoTheTeam)
{
    EXPECT_EQ(postClearNotice(alice, QStringLiteral("c-member"), QStringLiteral(R"({"team_clear":1})")), 403);
    EXPECT_EQ(postClearNotice(alice, QStringLiteral("c-text-mark"), QStringLiteral(R"({"team_clear":"1"})")), 0)
        << "a text mark is no notice: an ordinary message";
    EXPECT_EQ(postClearNotice(owner, QStringLiteral("c-owner"), QStringLiteral(R"({"team_clear":1})")), 0);
}

} // namespace
} // namespace orvane::test
