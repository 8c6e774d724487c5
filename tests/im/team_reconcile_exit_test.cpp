/*
 * Checks how the reason for a team's disappearance is worked out afterwards, first from bare clues
 * and then through the SDK. The ResolveExit tests cover one source of evidence after another: the
 * last message, the local messages, the local team record and the cloud record. Call counts show
 * that a conclusive source ends the search and that a rate limit cuts it short. The resolution
 * pairs the kind with a flag that is true here when a lookup was answered with 416.
 */
#include "im/teams/team_reconcile_exit.h"
#include "imsdk/nim_team_service.h"
#include "imsdk_service/service_teams.h"
#include "run_task.h"
#include "team_sdk_fixture.h"

namespace orvane::test {
namespace {

// targetIds holds the accounts the notification is about. For a kick they decide whether the user
// is the one affected.
NimAttachment exitNotification(NimNotificationType type, const QStringList &targets)
{
    NimAttachment attachment;
    attachment.kind = NimAttachmentKind::Notification;
    attachment.notificationType = type;
    attachment.targetIds = targets;
    return attachment;
}

TEST(ReconcileExit, CluesClassifyKicksLeavesAndDismissals)
{
    struct Case
    {
        ReconcileExitClue clue;
        TeamExitKind kind;
    };
    // Kick and leave types count when the user is among the targets, compared after trimming: type
    // 1 naming ov1 is Kicked, naming ov2 it is Ended. Types 4 and 405 need no target. A third
    // value of false means Dissolved even when the notification names somebody else, whereas true
    // settles nothing.
    const Case cases[] = {
        {{1, {" ov1 "}, std::nullopt}, TeamExitKind::Kicked},
        {{402, {"ov1"}, std::nullopt}, TeamExitKind::Kicked},
        {{1, {"ov2"}, std::nullopt}, TeamExitKind::Ended},
        {{4, {"ov2"}, std::nullopt}, TeamExitKind::Dissolved},
        {{405, {}, std::nullopt}, TeamExitKind::Dissolved},
        {{403, {"ov1"}, std::nullopt}, TeamExitKind::Left},
        {{2, {"ov3"}, false}, TeamExitKind::Dissolved},
        {{3, {"ov1"}, true}, TeamExitKind::Ended},
        {{std::nullopt, {}, std::nullopt}, TeamExitKind::Ended},
    };
    for (const Case &c : cases)
        EXPECT_EQ(classifyReconcileExit(c.clue, QStringLiteral("ov1")), c.kind) << c.clue.type.value_or(-1);
    // An empty own id must not match an empty target, or this clue would come out as Kicked.
    EXPECT_EQ(classifyReconcileExit({1, {""}, std::nullopt}, QString()), TeamExitKind::Ended) << "no own account";

    // The first clue settles nothing and is passed over. The second gives Left and wins over the
    // older kick behind it.
    const QList<ReconcileExitClue> newestFirst{{3, {}, std::nullopt}, {2, {"ov1"}, std::nullopt}, {1, {"ov1"}, std::nullopt}};
    EXPECT_EQ(firstConclusiveReconcileKind(newestFirst, "ov1"), TeamExitKind::Left);
    EXPECT_EQ(firstConclusiveReconcileKind({}, "ov1", false), TeamExitKind::Dissolved);
}

class ResolveExit : public TeamSdkTest
{
protected:
    // Account ov1 and team t9 are fixed, so tests vary just the cloud permission, the last message
    // and the conversation id.
    ReconcileExitResolution resolve(bool allowCloud, std::optional<NimAttachment> last = std::nullopt,
                                    const QString &conversationId = QStringLiteral("ov1|2|t9"))
    {
        return runTask(resolveReconcileExit(&sdk, allowCloud, std::move(last), conversationId, "ov1", "t9",
                                            NimTeamType::Normal));
    }
    int calls(NimOp op) { return sdk.script().calls(op); }
};

TEST_F(ResolveExit, ADismissAsLastMessageDecidesWithoutAQuery)
{
    EXPECT_EQ(resolve(true, exitNotification(NimNotificationType::SuperTeamDismiss, {})),
              (ReconcileExitResolution{TeamExitKind::Dissolved, false}));
    EXPECT_EQ(calls(NimOp::GetMessageList), 0);
}

TEST_F(ResolveExit, WithoutAnSdkOnlyTheLastMessageCanDecide)
{
    // Nobody is signed in here, so the lookups give no verdict and the result falls back to Ended.
    EXPECT_EQ(resolve(true), (ReconcileExitResolution{TeamExitKind::Ended, false}));
    EXPECT_EQ(resolve(true, exitNotification(NimNotificationType::TeamKick, {"ov1"})).kind, TeamExitKind::Kicked);
}

TEST_F(ResolveExit, TheNewestLocalNotificationDecides)
{
    createTeam("t9", {"ov1", "ov3"});
    signIn("ov1");
    service->teams().kickMembers("t9", "ov2", {"ov3"}); // names someone else
    service->teams().kickMembers("t9", "ov2", {"ov1"});
    // The kick arrives as a push. Once the joined list is empty, the client has caught up with the
    // service.
    ASSERT_TRUE(spinUntil([&] {
        return runTask(sdk.teamService().getJoinedTeamList({})).data.value_or(QList<NimTeam>()).isEmpty();
    }));
    // The last message names ov3 and so decides nothing. The search goes on to the stored
    // messages, where the kick of ov1 is found.
    EXPECT_EQ(resolve(false, exitNotification(NimNotificationType::TeamKick, {"ov3"})),
              (ReconcileExitResolution{TeamExitKind::Kicked, false}));
    EXPECT_EQ(calls(NimOp::GetTeamInfo), 0) << "the messages decided";
}

TEST_F(ResolveExit, ATeamRecordNotInEffectMeansDissolved)
{
    createTeam("t9", {"ov1"});
    signIn("ov1");
    service->teams().dismiss("t9", "ov2");
    // Waits until the local record is marked as no longer valid, since that mark is the evidence
    // this test relies on.
    ASSERT_TRUE(spinUntil([&] {
        const auto team = runTask(sdk.teamService().getTeamInfo("t9", NimTeamType::Normal));
        return team.data && !team.data->isValidTeam;
    }));
    sdk.script().add(NimOp::GetMessageList, NimScriptedAnswer::failure(500, "busy")); // no message evidence
    EXPECT_EQ(resolve(false), (ReconcileExitResolution{TeamExitKind::Dissolved, false}));
}

TEST_F(ResolveExit, ATeamStillInEffectAsksTheCloudOnlyWhenAllowed)
{
    createTeam("t9", {"ov1"});
    signIn("ov1");
    EXPECT_EQ(resolve(false), (ReconcileExitResolution{TeamExitKind::Ended, false}));
    EXPECT_EQ(calls(NimOp::GetCloudTeamInfo), 0);
    // The same state with the cloud allowed: one extra query, and the kind stays Ended because the
    // team still exists.
    EXPECT_EQ(resolve(true), (ReconcileExitResolution{TeamExitKind::Ended, false}));
    EXPECT_EQ(calls(NimOp::GetCloudTeamInfo), 1);

    sdk.script().add(NimOp::GetCloudTeamInfo, NimScriptedAnswer::failure(416, "too frequent"));
    EXPECT_EQ(resolve(true), (ReconcileExitResolution{TeamExitKind::Ended, true}));
}

TEST_F(ResolveExit, ARateLimitOnTheMessageQueryStopsTheLookups)
{
    createTeam("t9", {"ov1"});
    signIn("ov1");
    // Code 416 ends the search at once, so not even the local team record is read. The failure
    // with 500 in the dismissal test let it continue.
    sdk.script().add(NimOp::GetMessageList, NimScriptedAnswer::failure(416, "too frequent"));
    EXPECT_EQ(resolve(true), (ReconcileExitResolution{TeamExitKind::Ended, true}));
    EXPECT_EQ(calls(NimOp::GetTeamInfo), 0);

    // A blank id counts as empty. The message query is skipped and the team record is read next,
    // hence one call to each by now.
    EXPECT_EQ(resolve(false, std::nullopt, QStringLiteral(" ")).kind, TeamExitKind::Ended);
    EXPECT_EQ(calls(NimOp::GetMessageList), 1) << "an empty conversation id skips the message query";
    EXPECT_EQ(calls(NimOp::GetTeamInfo), 1);
}

} // namespace
} // namespace orvane::test
