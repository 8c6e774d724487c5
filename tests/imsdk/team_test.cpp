/*
 * Exercises team membership from both sides: a change is made directly in the service or through
 * one client's call, and the tests check what signed-in clients are told and what they read
 * afterwards. createTeam() puts team t1, owned by ov1 with ov2 and ov3 as members, straight into
 * the service before the clients sign in. Events arrive asynchronously, so listeners are connected
 * before the change, and the tests spin until the expected events are in before they look at the
 * contents.
 */
#include "imsdk_fixture.h"

#include "imsdk/nim_conversation.h"
#include "imsdk/nim_message_service.h"
#include "imsdk/nim_team_service.h"
#include "imsdk_service/service_limits.h"
#include "imsdk_service/service_teams.h"
#include "imsdk_service/service_accounts.h"
#include "run_task.h"

namespace orvane::test {
namespace {

class Teams : public ImSdkTest
{
protected:
    // With the default Apply mode a newcomer has to apply and be accepted, which the application
    // test relies on.
    void createTeam(NimTeamJoinMode joinMode = NimTeamJoinMode::Apply)
    {
        NimTeam team;
        team.teamId = QStringLiteral("t1");
        team.name = QStringLiteral("周末");
        team.ownerAccountId = QStringLiteral("ov1");
        team.joinMode = joinMode;
        service->teams().create(team, {"ov2", "ov3"});
    }

    // A call that brings no data gives an empty list.
    static QStringList joinedIds(ClientNimSdk &sdk)
    {
        QStringList ids;
        const auto joined = runTask(sdk.teamService().getJoinedTeamList({}));
        for (const NimTeam &team : joined.data.value_or(QList<NimTeam>()))
            ids.append(team.teamId);
        return ids;
    }
};

TEST_P(Teams, AKickReachesTheKickedMemberAndTheOthersAndLeavesANotice)
{
    createTeam();
    ClientNimSdk &bob = signedIn("ov2");
    ClientNimSdk &carol = signedIn("ov3");
    EXPECT_EQ(joinedIds(carol), QStringList{"t1"});

    // Optional, so that "no event yet" stays distinct from an event that says the member was not
    // kicked.
    std::optional<bool> carolLeftKicked;
    QList<NimTeamMember> bobSawKicked;
    QString kickedBy;
    QList<NimMessage> bobMessages;
    QObject::connect(&carol.teamService(), &NimTeamService::teamLeft,
                     [&](const NimTeam &, bool kicked) { carolLeftKicked = kicked; });
    QObject::connect(&bob.teamService(), &NimTeamService::teamMemberKicked,
                     [&](const QString &op, const QList<NimTeamMember> &members) {
                         kickedBy = op;
                         bobSawKicked = members;
                     });
    QObject::connect(&bob.messageService(), &NimMessageService::messagesReceived,
                     [&](const QList<NimMessage> &m) { bobMessages += m; });

    service->teams().kickMembers("t1", "ov1", {"ov3"});
    // The three events reach two clients, so no order among them is assumed; the wait ends once
    // all have come.
    ASSERT_TRUE(spinUntil([&] { return carolLeftKicked.has_value() && !bobSawKicked.isEmpty() && !bobMessages.isEmpty(); }));
    EXPECT_TRUE(*carolLeftKicked);
    EXPECT_EQ(kickedBy, QStringLiteral("ov1"));
    EXPECT_EQ(bobSawKicked.first().accountId, QStringLiteral("ov3"));
    EXPECT_EQ(bobSawKicked.first().teamId, QStringLiteral("t1"));

    const NimMessage notice = bobMessages.last();
    EXPECT_EQ(notice.messageType, NimMessageType::Notification);
    // The conversation id is seen from the receiver: Bob's own account comes first and the team id
    // last.
    EXPECT_EQ(notice.conversationId, QStringLiteral("ov2|2|t1"));
    ASSERT_TRUE(notice.attachment.has_value());
    EXPECT_EQ(notice.attachment->notificationType, NimNotificationType::TeamKick);
    EXPECT_EQ(notice.attachment->targetIds, QStringList{"ov3"});
    EXPECT_TRUE(notice.attachment->raw.contains(QStringLiteral("\"ope\":1")));

    // After the kick the team is gone from Carol's joined list, though its stored info can still
    // be read. Changing her own member info is refused, because she is no longer a member.
    EXPECT_TRUE(joinedIds(carol).isEmpty());
    EXPECT_TRUE(runTask(carol.teamService().getTeamInfo("t1", NimTeamType::Normal)).ok()) << "the local copy stays";
    EXPECT_EQ(runTask(carol.teamService().updateSelfTeamMemberInfo("t1", NimTeamType::Normal, {})).code,
              nimcode::kTeamMemberNotFound);
}

TEST_P(Teams, ADismissedTeamIsNoLongerInEffect)
{
    createTeam();
    ClientNimSdk &bob = signedIn("ov2");
    std::optional<NimTeam> dismissed;
    QObject::connect(&bob.teamService(), &NimTeamService::teamDismissed, [&](const NimTeam &t) { dismissed = t; });
    service->teams().dismiss("t1", "ov1");
    ASSERT_TRUE(spinUntil([&] { return dismissed.has_value(); }));
    EXPECT_FALSE(dismissed->isValidTeam);
    // Dismissing does not erase the team: the plain and the cloud lookup both still return it,
    // marked as not valid, and only the joined list drops it.
    EXPECT_FALSE(runTask(bob.teamService().getTeamInfo("t1", NimTeamType::Normal)).data->isValidTeam);
    EXPECT_FALSE(runTask(bob.teamService().getCloudTeamInfo("t1", NimTeamType::Normal)).data->isValidTeam);
    EXPECT_TRUE(joinedIds(bob).isEmpty());
}

TEST_P(Teams, AnApplicationIsAcceptedByTheOwner)
{
    createTeam();
    // ov4 is not among the members createTeam() adds, and its account must exist before it can
    // sign in.
    service->accounts().add("ov4", "tok-4");
    ClientNimSdk &owner = signedIn("ov1");
    ClientNimSdk &dave = signedIn("ov4");
    bool joined = false;
    QObject::connect(&dave.teamService(), &NimTeamService::teamJoined, [&] { joined = true; });
    ASSERT_TRUE(runTask(dave.teamService().applyJoinTeam("t1", NimTeamType::Normal, QStringLiteral("申请加入"))).ok());
    EXPECT_EQ(runTask(dave.teamService().applyJoinTeam("t9", NimTeamType::Normal, std::nullopt)).code, nimcode::kNotFound);

    // The action names the application to be decided: the team, and ov4 as the applicant. The same
    // value is used for both accept calls.
    NimTeamJoinAction action;
    action.teamId = QStringLiteral("t1");
    action.operatorAccountId = QStringLiteral("ov4");
    action.fromAccountId = QStringLiteral("ov4");
    // An applicant cannot accept their own application. The refused attempt must leave the
    // application pending, since the owner accepts the same one next.
    EXPECT_EQ(runTask(dave.teamService().acceptJoinApplication(action)).code, nimcode::kForbidden);
    ASSERT_TRUE(runTask(owner.teamService().acceptJoinApplication(action)).ok());
    ASSERT_TRUE(spinUntil([&] { return joined; }));
    EXPECT_EQ(joinedIds(dave), QStringList{"t1"});
    // Once accepted, applying again answers already exists rather than opening a second
    // application.
    EXPECT_EQ(runTask(dave.teamService().applyJoinTeam("t1", NimTeamType::Normal, std::nullopt)).code,
              nimcode::kAlreadyExists);
}

TEST_P(Teams, OwnerTransferMarksTheNewOwner)
{
    createTeam();
    ClientNimSdk &owner = signedIn("ov1");
    ClientNimSdk &bob = signedIn("ov2");
    QList<NimTeamMember> updated;
    QObject::connect(&bob.teamService(), &NimTeamService::teamMemberInfoUpdated,
                     [&](const QList<NimTeamMember> &m) { updated += m; });
    // Bob is a plain member here, so he may not hand the team on. The refusal must also send no
    // member updates, or the exact count awaited below would be wrong.
    EXPECT_EQ(runTask(bob.teamService().transferTeamOwner("t1", NimTeamType::Normal, "ov3", false)).code,
              nimcode::kForbidden);
    ASSERT_TRUE(runTask(owner.teamService().transferTeamOwner("t1", NimTeamType::Normal, "ov2", false)).ok());
    // One transfer gives two member updates, and the new owner's comes first: updated[0] is ov2
    // with the Owner role.
    ASSERT_TRUE(spinUntil([&] { return updated.size() == 2; }));
    EXPECT_EQ(updated[0].accountId, QStringLiteral("ov2"));
    EXPECT_EQ(updated[0].memberRole, NimTeamMemberRole::Owner);
    EXPECT_EQ(service->teams().team("t1")->ownerAccountId, QStringLiteral("ov2"));
}

TEST_P(Teams, TheServiceRateLimitAnswers416UntilTheWindowPasses)
{
    createTeam();
    ClientNimSdk &bob = signedIn("ov2");
    // Allows two calls in a window of 1000 ms. The first two updates answer 200 and the third 416;
    // after the clock moves on by 1000 ms the window has passed and the fourth answers 200.
    service->limits().setLimit(NimOp::UpdateSelfTeamMemberInfo, 2, 1000);
    NimUpdateSelfMemberInfoParams nick;
    nick.teamNick = QStringLiteral("小明");
    // Returns only the code, so that a refused call can be compared like an accepted one.
    auto update = [&] { return runTask(bob.teamService().updateSelfTeamMemberInfo("t1", NimTeamType::Normal, nick)).code; };
    EXPECT_EQ(update(), 200);
    EXPECT_EQ(update(), 200);
    EXPECT_EQ(update(), 416);
    time.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(update(), 200);
    // Read from the service's own record, which shows that the accepted updates were stored and
    // not merely answered.
    EXPECT_EQ(service->teams().member("t1", "ov2")->teamNick, QStringLiteral("小明"));
}

ORVANE_IMSDK_TRANSPORTS(Teams);

} // namespace
} // namespace orvane::test
