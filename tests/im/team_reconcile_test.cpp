/*
 * Follows the removal of teams the user has left: a reader fetches the member counts of joined
 * teams, reconciling splits the conversation rows into those that stay and the ids to drop, and a
 * purge deletes the dropped conversations locally. Missing counts mean the answer is unknown and
 * keep the rows, while an empty map means the user is in no team and drops the team rows. Much of
 * the code guards that difference. The last fixture runs the steps in sequence with the read port
 * and the retry schedule.
 */
#include "im/read/nim_conversation_mapping.h"
#include "im/read/nim_read_port_stale.h"
#include "im/housekeeping/stale_purge_schedule.h"
#include "im/teams/team_reconcile.h"
#include "im/teams/team_reconcile_joined.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_failure.h"
#include "imsdk/nim_login_service.h"
#include "imsdk_service/service_teams.h"
#include "nim_read_port_fixture.h"
#include "run_task.h"
#include "team_sdk_fixture.h"

#include <QCoreApplication>
#include <algorithm>

namespace orvane::test {
namespace {

// Built with the real mapping, so the peer fields match what the id encodes. The sender is set so
// that a test can see reconciling clear it.
ConversationSummary reconcileTeamRow(const QString &nimId)
{
    NimConversationFields fields;
    fields.conversationId = nimId;
    fields.selfAccid = QStringLiteral("ov1");
    ConversationSummary row = *conversationFromNim(fields);
    row.senderAccid = QStringLiteral("ov5");
    return row;
}

// The 1 in the middle of the id makes this a one-to-one row; the team rows use 2 or 3.
ConversationSummary reconcilePersonRow(const QString &peer)
{
    NimConversationFields fields;
    fields.conversationId = QStringLiteral("ov1|1|") + peer;
    fields.selfAccid = QStringLiteral("ov1");
    return *conversationFromNim(fields);
}

TEST(TeamReconcile, WithoutMemberCountsEveryRowStays)
{
    const QList<ConversationSummary> rows{reconcileTeamRow("ov1|2|t9"), reconcilePersonRow("ov2"), reconcileTeamRow("ov1|2|t7")};
    const TeamConversationReconcile result = reconcileTeamConversations(rows, std::nullopt, QStringLiteral("ov1"));
    EXPECT_EQ(result.remaining, rows);
    EXPECT_TRUE(result.droppedNimIds.isEmpty());
}

TEST(TeamReconcile, RowsOfLeftTeamsGoAndJoinedOnesGetTheirCount)
{
    // The count is keyed by the full conversation id here, while JoinedTeamReader delivers bare
    // team ids such as t9. Reconciling has to match rows with both forms.
    const QList<ConversationSummary> rows{reconcileTeamRow("ov1|2|t9"), reconcilePersonRow("ov2"), reconcileTeamRow("ov1|3|t7")};
    const TeamConversationReconcile result =
        reconcileTeamConversations(rows, JoinedTeamCounts{{QStringLiteral("ov1|2|t9"), 12}}, QStringLiteral("ov1"));
    ASSERT_EQ(result.remaining.size(), 2);
    EXPECT_EQ(result.remaining[0].peer.memberCount, 12);
    // The sender set by reconcileTeamRow is gone from a team row that stays.
    EXPECT_EQ(result.remaining[0].senderAccid, std::nullopt);
    EXPECT_EQ(result.remaining[0].nimConversationId, QStringLiteral("ov1|2|t9"));
    EXPECT_EQ(result.remaining[1], rows[1]) << "one-to-one rows are untouched";
    EXPECT_EQ(result.droppedNimIds, QStringList{"ov1|3|t7"});

    // An empty map is a real answer, not a missing one: both team rows go, in list order.
    EXPECT_EQ(reconcileTeamConversations(rows, JoinedTeamCounts{}, QStringLiteral("ov1")).droppedNimIds,
              (QStringList{"ov1|2|t9", "ov1|3|t7"}));
}

TEST(TeamReconcile, TheLocalPurgeStopsAtTheFirstFailure)
{
    QStringList deleted;
    // The id is taken by value, so the coroutine owns its copy. localOnly must be true, or the
    // purge would reach beyond the local database.
    const ConversationDelete remove = [&](QString id, bool localOnly) -> QCoro::Task<void> {
        EXPECT_TRUE(localOnly);
        if (id == QLatin1String("bad"))
            throw NimSdkException(500, QStringLiteral("boom"));
        deleted.append(id);
        co_return;
    };
    // The exception leaves the loop at the second id, so "c" is not attempted.
    EXPECT_THROW(runTask(purgeStaleTeamConversationsLocalOnly(remove, {"a", "bad", "c"})), NimSdkException);
    EXPECT_EQ(deleted, QStringList{"a"});
}

class JoinedTeams : public TeamSdkTest
{
protected:
    JoinedTeamReader reader{sdk, time};
};

TEST_F(JoinedTeams, AnEmptyListBeforeTheFirstTeamSyncIsUnknown)
{
    // Holds the team sync back for five seconds of test time, which opens the gap between login
    // and the first sync.
    sdk.script().add(NimOp::DataSync, NimScriptedAnswer::delayed(std::chrono::seconds(5)));
    signIn("ov1", false);
    EXPECT_FALSE(reader.teamsSynced());
    // The list is empty at this point, but reporting it as an empty map would make reconciling
    // drop the team rows. Hence nullopt until the sync is done.
    EXPECT_EQ(runTask(reader.loadJoinedTeamMemberCounts()), std::nullopt);

    time.advance(std::chrono::seconds(5));
    ASSERT_TRUE(spinUntil([&] { return reader.teamsSynced(); }));
    EXPECT_EQ(runTask(reader.loadJoinedTeamMemberCounts()), JoinedTeamCounts{}) << "now the user is in no team";

    ASSERT_TRUE(runTask(sdk.loginService().logout()).ok());
    ASSERT_TRUE(spinUntil([&] { return !reader.teamsSynced(); })) << "a new session syncs again";
}

TEST_F(JoinedTeams, CountsComeFromTheJoinedTeams)
{
    createTeam("t9", {"ov1", "ov3"});
    createTeam("t7", {"ov3"});
    signIn("ov1");
    // Three members: ov1 and ov3 plus the owner. t7 is missing because ov1 is not in it.
    EXPECT_EQ(runTask(reader.loadJoinedTeamMemberCounts()), (JoinedTeamCounts{{QStringLiteral("t9"), 3}}));

    // A failure code and a thrown SDK error both end as nullopt, so a broken query cannot pass for
    // "no teams".
    sdk.script().add(NimOp::GetJoinedTeamList, NimScriptedAnswer::failure(500, "down"));
    EXPECT_EQ(runTask(reader.loadJoinedTeamMemberCounts()), std::nullopt);
    sdk.script().add(NimOp::GetJoinedTeamList, NimScriptedAnswer::throwing(190002, "no logined"));
    EXPECT_EQ(runTask(reader.loadJoinedTeamMemberCounts()), std::nullopt);
}

TEST_F(JoinedTeams, AnEmptyAnswerWithTeamRowsIsAskedAgainAfterADelay)
{
    signIn("ov1");
    // Signing in may already have used this call, so the counts below are relative to this value.
    const int before = sdk.script().calls(NimOp::GetJoinedTeamList);
    EXPECT_EQ(runTask(reader.confirmJoinedTeamMemberCounts({reconcilePersonRow("ov2")})), JoinedTeamCounts{});
    EXPECT_EQ(sdk.script().calls(NimOp::GetJoinedTeamList), before + 1) << "no team rows: answered at once";

    const int timersBefore = time.activeTimers();
    // Started lets the task run while the test goes on, since the test itself must move the clock
    // the retry is waiting for.
    Started<std::optional<JoinedTeamCounts>> confirm(reader.confirmJoinedTeamMemberCounts({reconcileTeamRow("ov1|2|t9")}));
    ASSERT_TRUE(spinUntil([&] { return time.activeTimers() > timersBefore; })) << "the empty answer arms the retry";
    // One millisecond short of the 1500 ms delay. Events are processed so that a timer firing too
    // early would show up in the two checks below.
    time.advance(std::chrono::milliseconds(1499));
    QCoreApplication::processEvents();
    EXPECT_FALSE(confirm.done());
    EXPECT_EQ(sdk.script().calls(NimOp::GetJoinedTeamList), before + 2);
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(confirm.waitDone());
    EXPECT_EQ(sdk.script().calls(NimOp::GetJoinedTeamList), before + 3);
    // The second empty answer is believed: the result is an empty map, not nullopt, and no third
    // query follows.
    EXPECT_EQ(*confirm.value(), std::optional<JoinedTeamCounts>(JoinedTeamCounts{}));
}

// The listing's sequence end to end: a team the user left while away is dropped from the
// list, and its local conversation is purged through the schedule by the read port's own
// purge step and delete.
class LeftTeamPurge : public ReadPortTest
{
protected:
    QCoro::Task<void> purge(QStringList ids)
    {
        // The innermost step, the read port's own delete. The port is copied into the capture, so
        // the function does not depend on the fixture member.
        const ConversationDelete remove = [readPort = port](QString id, bool localOnly) {
            return readPort->deleteConversation(std::move(id), localOnly);
        };
        const std::function<void(QString)> note = [this](QString line) { log.append(line); };
        // Sends the delete through the schedule. A failed delete then ends in a slot and a log
        // line instead of an exception, so it does not stop the loop over the ids.
        const ConversationDelete step = [this, remove, note](QString id, bool localOnly) {
            return purgeStaleConversation(&schedule, remove, note, std::move(id), localOnly);
        };
        return purgeStaleTeamConversationsLocalOnly(step, std::move(ids));
    }

    // Rebuilds list rows from the local database. Just the id and the account are filled in, which
    // is enough for reconciling, and ids the mapping does not accept are left out.
    QList<ConversationSummary> localRows()
    {
        QList<ConversationSummary> rows;
        const auto page = runTask(sdk.localConversationService().getConversationList(0, 100));
        for (const NimConversation &c : page.data->conversationList) {
            NimConversationFields fields;
            fields.conversationId = c.conversationId;
            fields.selfAccid = QStringLiteral("ov1");
            if (auto row = conversationFromNim(fields))
                rows.append(*row);
        }
        return rows;
    }

    JoinedTeamReader reader{sdk, time};
    QStringList log;
};

TEST_F(LeftTeamPurge, TheRowGoesAndItsPurgeIsScheduled)
{
    createTeam("t9", {"ov1"});
    createTeam("t7", {"ov1"});
    signIn("ov1");
    ASSERT_TRUE(runTask(sdk.loginService().logout()).ok());
    // Leaving while logged out means the client gets no push for it. The local conversation stays
    // behind, which is why two rows are found after the next login.
    service->teams().leave("t7", "ov1"); // while this client is away
    signIn("ov1");

    const QList<ConversationSummary> rows = localRows();
    ASSERT_EQ(rows.size(), 2);
    const auto counts = runTask(reader.confirmJoinedTeamMemberCounts(rows));
    const TeamConversationReconcile result = reconcileTeamConversations(rows, counts, QStringLiteral("ov1"));
    ASSERT_EQ(result.remaining.size(), 1);
    EXPECT_EQ(result.remaining[0].peer.teamId, QStringLiteral("t9"));
    EXPECT_EQ(result.droppedNimIds, QStringList{"ov1|2|t7"});

    // The schedule is switched to this account before the first purge stores a slot.
    runTask(schedule.ensureAccount("ov1"));
    // Fails the first delete. The purge still returns normally and leaves a slot with the reason
    // "retry".
    sdk.script().add(NimOp::LocalDeleteConversation, NimScriptedAnswer::failure(500, "busy"));
    runTask(purge(result.droppedNimIds));
    ASSERT_TRUE(schedule.slot("ov1|2|t7"));
    EXPECT_EQ(schedule.slot("ov1|2|t7")->reason, QStringLiteral("retry"));
    // Looks up the row in the list read before the purge, to check that the slot is found by row
    // as well as by id.
    const auto left = std::find_if(rows.cbegin(), rows.cend(), [](const ConversationSummary &row) {
        return row.nimConversationId == QStringLiteral("ov1|2|t7");
    });
    ASSERT_NE(left, rows.cend());
    EXPECT_TRUE(schedule.matchesConversation(*left, "ov1"));
    EXPECT_EQ(log, QStringList{"清理已解散群会话失败: NIM 删除会话 失败 code=500 busy"});

    // The pending slot holds this second attempt back, so the number of deletes stays at one.
    runTask(purge(result.droppedNimIds));
    EXPECT_EQ(sdk.script().calls(NimOp::LocalDeleteConversation), 1) << "not before the retry delay";
    // After the two-second delay the third purge does reach the SDK. The scripted failure is used
    // up, so the delete succeeds and the slot is removed.
    time.advance(std::chrono::seconds(2));
    runTask(purge(result.droppedNimIds));
    EXPECT_FALSE(schedule.slot("ov1|2|t7")) << "purged: the slot is gone";
    EXPECT_EQ(localRows().size(), 1);
}

TEST_F(LeftTeamPurge, AConversationTheDatabaseNoLongerHasCountsAsGone)
{
    createTeam("t7", {"ov1"});
    signIn("ov1");
    // The delete fails because there is nothing left to delete. The slot stays with the code as
    // its reason and counts as settled, unlike the slot of a successful delete, which disappears.
    sdk.script().add(NimOp::LocalDeleteConversation, NimScriptedAnswer::failure(191006, "not exist"));
    runTask(purge({"ov1|2|t7"}));
    ASSERT_TRUE(schedule.slot("ov1|2|t7"));
    EXPECT_EQ(schedule.slot("ov1|2|t7")->reason, QStringLiteral("191006"));
    EXPECT_TRUE(staleNimSettled(schedule, "ov1|2|t7"));
}

} // namespace
} // namespace orvane::test
