// Opening a team conversation that only the IM service knows: the product server's team is
// asked once more after 350 ms, and only its 404 for a row without local data means gone.
#include "core/api/io_core_client.h"
#include "fake_server.h"
#include "im/teams/team_open_plan.h"
#include "manual_time.h"
#include "run_task.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

const QString kTeamRoute = QStringLiteral("GET /api/v1/teams/55");
const QByteArray kTeamBody = R"({"team_id":"55","name":"周末","conversation_id":31,"member_count":2})";

// Without a member count the row has just its team id, too little to count as local data. The flag
// therefore decides whether a repeated 404 ends in UseLocal or Dissolved.
ConversationSummary planRow(bool memberCount)
{
    ConversationSummary row;
    row.id = -8;
    row.peer.convType = QStringLiteral("team");
    row.peer.teamId = QStringLiteral("55");
    if (memberCount)
        row.peer.memberCount = 3;
    return row;
}

class TeamOpenPlanTest : public ::testing::Test
{
protected:
    TeamFetch fetch()
    {
        // Each call starts a new request, which is what lets the retry ask again. The closure
        // holds its own share of the client, so the client stays alive as long as the closure
        // does.
        return [core = core] { return core->getTeam(QStringLiteral("tok"), QStringLiteral("55")); };
    }

    // Plans the open, advancing the clock only as far as the retry pause asks.
    TeamOpenPlan plan(const ConversationSummary &row, bool *pausedOnce)
    {
        // The server counts over the whole test, so a second plan in the same test starts from 2
        // and not from 0.
        const int base = server.count(kTeamRoute);
        auto planning = planTeamOpen(fetch(), conversationHasLocalTeam(row), time);
        EXPECT_TRUE(spinUntil([&] { return server.count(kTeamRoute) == base + 1; }));
        // Every plan here starts with a failure: its pause is armed once the answer is taken in.
        EXPECT_TRUE(spinUntil([&] {
            // A longer wait is not the retry pause, and advancing the clock before the pause is
            // armed would make the 349 ms below mean nothing.
            const std::optional<std::chrono::milliseconds> due = time.nextDueIn();
            return due && *due <= kTeamFetchRetryPause;
        }));
        const int afterFirst = server.count(kTeamRoute) - base;
        // One millisecond short of the pause: the count must still be 1 after the events have run.
        // The last millisecond then releases the second try.
        time.advance(std::chrono::milliseconds(349));
        QCoreApplication::processEvents();
        const int beforePause = server.count(kTeamRoute) - base;
        time.advance(std::chrono::milliseconds(1));
        *pausedOnce = afterFirst == 1 && beforePause == 1;
        const TeamOpenPlan made = runTask(std::move(planning));
        return made;
    }

    FakeServer server;
    ManualTime time;
    std::shared_ptr<IoCoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl(), time);
};

TEST_F(TeamOpenPlanTest, OneFailureThenTheTeamIsReadyAfterOnePause)
{
    // Replies are handed out in order, so the 502 meets the first try and the team the second.
    server.on(kTeamRoute, QList<FakeReply>{FakeReply::json(502, "{}"), FakeReply::ok(kTeamBody)});
    bool paused = false;
    const TeamOpenPlan made = plan(planRow(false), &paused);
    EXPECT_TRUE(paused) << "the second try waits 350 ms";
    EXPECT_EQ(made.kind, TeamOpenKind::Ready);
    ASSERT_TRUE(made.team);
    EXPECT_EQ(made.team->conversationId, 31);
    EXPECT_EQ(server.count(kTeamRoute), 2);
}

TEST_F(TeamOpenPlanTest, TwoNotFoundsMeanGoneOnlyWithoutLocalTeamData)
{
    const FakeReply missing = FakeReply::json(404, R"({"code":404,"message":"not found"})");
    server.on(kTeamRoute, QList<FakeReply>{missing, missing, missing, missing});
    // Two plans with two tries each use up all four replies.
    bool paused = false;
    // This row has a member count, so even two 404s leave the local conversation in use.
    EXPECT_EQ(plan(planRow(true), &paused).kind, TeamOpenKind::UseLocal);
    EXPECT_TRUE(paused);
    EXPECT_EQ(server.count(kTeamRoute), 2) << "two tries, one pause";
    EXPECT_EQ(plan(planRow(false), &paused).kind, TeamOpenKind::Dissolved);
    EXPECT_EQ(server.count(kTeamRoute), 4);
}

TEST_F(TeamOpenPlanTest, ARefreshCorrectsTheOpenByTheTeamsLockOrA404)
{
    // Both replies are successes, so neither fetch pauses and runTask can finish without the clock
    // being moved.
    server.on(kTeamRoute, QList<FakeReply>{FakeReply::ok(R"({"team_id":"55","status":"deleted"})"),
                                           FakeReply::ok(R"({"team_id":"55","status":"frozen"})")});
    const TeamFetchResult deleted = runTask(fetchTeamWithRetry(fetch(), time));
    // The status in the answer outweighs the local data: a deleted team is Dissolved despite the
    // true flag, and a frozen one is Ready despite the false one.
    EXPECT_EQ(correctTeamOpenAfterRefresh(deleted.error, true, deleted.team), TeamOpenKind::Dissolved);
    const TeamFetchResult frozen = runTask(fetchTeamWithRetry(fetch(), time));
    EXPECT_EQ(correctTeamOpenAfterRefresh(frozen.error, false, frozen.team), TeamOpenKind::Ready);

    // From here on this single reply answers both tries.
    server.on(kTeamRoute, FakeReply::json(404, "{}"));
    auto failing = fetchTeamWithRetry(fetch(), time);
    // Two requests were made above, so the third is the first try of this fetch.
    EXPECT_TRUE(spinUntil([&] { return server.count(kTeamRoute) == 3; }));
    // The pause starts once the refusal is taken in, not when the server saw the request.
    EXPECT_TRUE(spinUntil([&] {
        const std::optional<std::chrono::milliseconds> due = time.nextDueIn();
        return due && *due <= kTeamFetchRetryPause;
    }));
    time.advance(kTeamFetchRetryPause);
    const TeamFetchResult gone = runTask(std::move(failing));
    EXPECT_FALSE(gone.team);
    // With no team in the answer the error decides, and the same 404 gives two results depending
    // on whether the row has local data.
    EXPECT_EQ(correctTeamOpenAfterRefresh(gone.error, true, gone.team), TeamOpenKind::UseLocal);
    EXPECT_EQ(correctTeamOpenAfterRefresh(gone.error, false, gone.team), TeamOpenKind::Dissolved);
}

TEST(TeamOpenLocalData, ARowNeedsItsTeamIdAndOneMoreHint)
{
    struct Case
    {
        std::function<void(ConversationSummary &)> edit;
        bool local;
    };
    // The unedited row has a team id only. A member count is a hint by being there, even at 0; a
    // name must not be blank; an IM conversation id will do as well. The last three rows have a
    // count of 3 and still fail, on a deleted status, a blank team id and a type other than team.
    const QList<Case> cases = {
        {[](ConversationSummary &) {}, false},
        {[](ConversationSummary &r) { r.peer.memberCount = 0; }, true},
        {[](ConversationSummary &r) { r.peer.name = QStringLiteral(" 周末 "); }, true},
        {[](ConversationSummary &r) { r.peer.name = QStringLiteral("  "); }, false},
        {[](ConversationSummary &r) { r.nimConversationId = QStringLiteral("ov1|2|55"); }, true},
        {[](ConversationSummary &r) { r.peer.memberCount = 3; r.peer.status = QStringLiteral("deleted"); }, false},
        {[](ConversationSummary &r) { r.peer.memberCount = 3; r.peer.teamId = QStringLiteral(" "); }, false},
        {[](ConversationSummary &r) { r.peer.memberCount = 3; r.peer.convType = QStringLiteral("p2p"); }, false},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        // Built anew for each case, so that one edit does not carry over into the next.
        ConversationSummary row = planRow(false);
        cases[i].edit(row);
        EXPECT_EQ(conversationHasLocalTeam(row), cases[i].local) << "case " << i;
    }
}

} // namespace
} // namespace orvane::test
