// The team board's owner-send against the development server: only the owner may speak in
// a member's name, and the server holds to that whatever a client sends.
#include "e2e_fixture.h"

#include "core/records/client_msg_id.h"
#include "core/transport/core_exception.h"
#include "desktop/live/dsk_live_team_board.h"
#include "desktop/panes/teams/dsk_owner_send_draft.h"
#include "run_task.h"

namespace orvane::test {
namespace {

class TeamBoardEndToEnd : public EndToEndTest
{
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        owner = registerAccount(QStringLiteral("team-owner@example.org"));
        member = registerAccount(QStringLiteral("team-member@example.org"));
        befriend(owner, member);
        team = runTask(client->createTeam(owner.token, QStringLiteral("周末爬山"), {member.accid}));
        core = std::make_shared<IoCoreClient>(server->apiBase(), time);
    }

    // The board of a viewer with the team's conversation opened; its owner-send dialog sends
    // one text as the member and reports whether it was opened.
    DskTeamBoard boardOf(const SessionInfo &viewer)
    {
        DskLiveTeamHost host;
        host.openedRow = [this] {
            ConversationSummary row;
            row.id = 1;
            row.peer.convType = QStringLiteral("team");
            row.peer.teamId = team.teamId;
            return std::optional<ConversationSummary>(row);
        };
        host.args = [this, viewer] {
            LiveHomeArgs args;
            args.core = core;
            args.session = viewer;
            return args;
        };
        host.mounted = [] { return true; };
        host.clock = &time;
        host.snack = [this](const QString &text) { snacks.append(text); };
        host.showOwnerSend = [this](QString, QList<DskPerson>, DskOwnerSendDeps deps)
            -> QCoro::Task<std::optional<QString>> {
            ++dialogs;
            QCoro::Task<void> sent = deps.send(draft());
            co_await std::move(sent);
            co_return QStringLiteral("成员");
        };
        return dskLiveTeamBoard(host, DskTeamBoard{});
    }

    DskOwnerSendDraft draft() const
    {
        return DskOwnerSendDraft{member.accid, QStringLiteral("text"), QStringLiteral("集合啦"), std::nullopt,
                                 std::nullopt, std::nullopt};
    }

    SessionInfo owner;
    SessionInfo member;
    TeamProfile team;
    std::shared_ptr<IoCoreClient> core;
    int dialogs = 0;
    QStringList snacks;
};

TEST_F(TeamBoardEndToEnd, ANonOwnersOwnerSendIsRefusedByTheServer)
{
    // The member's board does not offer it ...
    runTask(boardOf(member).ownerSend());
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(snacks.isEmpty());

    // ... and the post it would make is refused all the same.
    try {
        runTask(dskPostOwnerSend(core, member.token, team.teamId, draft(), newClientMsgId(time)));
        ADD_FAILURE() << "a member's owner-send went through";
    } catch (const CoreException &refused) {
        EXPECT_EQ(refused.status(), 403);
    }
    EXPECT_TRUE(runTask(client->teamHistory(owner.token, team.teamId, std::nullopt, std::nullopt, std::nullopt))
                    .items.isEmpty());

    // The owner's board sends as the member.
    runTask(boardOf(owner).ownerSend());
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(snacks, QStringList{QStringLiteral("已以 成员 代发")});
    const TeamHistoryPage page =
        runTask(client->teamHistory(owner.token, team.teamId, std::nullopt, std::nullopt, std::nullopt));
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items.at(0).senderAccid, member.accid);
}

} // namespace
} // namespace orvane::test
