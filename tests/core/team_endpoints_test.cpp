/*
 * Drives the team calls of IoCoreClient against a fake HTTP server and checks both directions: the
 * exact request sent, and the record or exception that comes back. A test registers a reply under
 * a method and path, runs the client's task with runTask, then reads the request through
 * server.last(). The reply must be registered before the call it answers, and last() must be read
 * before another request replaces it. Bodies and queries are compared as raw text, so key order
 * counts as much as content.
 */
#include "core/transport/core_exception.h"
#include "core/api/io_core_client.h"
#include "core/base/json_read.h"

#include "fake_server.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvane {
namespace {

using test::FakeReply;
using test::runTask;

class TeamEndpoints : public ::testing::Test
{
protected:
    QByteArray lastBody() const { return server.last().body; }

    // Declared before client because members are initialised in declaration order and client takes
    // its address from server.baseUrl(). Destruction runs the other way round, so the client goes
    // while the server still exists.
    test::FakeServer server;
    IoCoreClient client{server.baseUrl()};
    const QString token = QStringLiteral("tok");
};

TEST_F(TeamEndpoints, UpdateTeamSendsOnlyTheGivenKeys)
{
    server.on(QStringLiteral("PATCH /api/v1/teams/t1"), FakeReply::ok());
    // A key is sent when its field was given, whatever the value: a null QString for name goes out
    // as "" and an inviteMode of 0 as 0, while TeamUpdate{} gives {}. Treating empty or zero as
    // "unchanged" would leave callers unable to clear a name or set a mode to 0.
    const struct
    {
        TeamUpdate changes;
        const char *body;
    } cases[] = {
        {TeamUpdate{}, "{}"},
        {TeamUpdate{.icon = QStringLiteral("https://x/i.png")}, R"({"icon":"https://x/i.png"})"},
        {TeamUpdate{.name = QString(), .announcement = QStringLiteral("a")}, R"({"name":"","announcement":"a"})"},
        {TeamUpdate{.inviteMode = 0}, R"({"invite_mode":0})"},
        {TeamUpdate{.shareMode = 1}, R"({"share_mode":1})"},
        {TeamUpdate{.cardDisabled = 0}, R"({"card_disabled":0})"},
        {TeamUpdate{.name = QStringLiteral("n"), .announcement = QStringLiteral("a"), .intro = QStringLiteral("i"),
                    .icon = QStringLiteral("c"), .inviteMode = 1, .shareMode = 0, .cardDisabled = 1},
         R"({"name":"n","announcement":"a","intro":"i","icon":"c","invite_mode":1,"share_mode":0,"card_disabled":1})"},
    };
    // The single reply registered above answers all seven requests, so the cases differ only in
    // the body they produce.
    for (const auto &c : cases) {
        runTask(client.updateTeam(token, QStringLiteral("t1"), c.changes));
        EXPECT_EQ(lastBody(), QByteArray(c.body));
        EXPECT_EQ(server.last().method, QByteArray("PATCH"));
        EXPECT_EQ(server.last().header("authorization"), QByteArray("Bearer tok"));
    }
}

TEST_F(TeamEndpoints, AdministrationBodies)
{
    server.on(QStringLiteral("POST /api/v1/teams/t1/transfer"), FakeReply::ok());
    // The call names only the new owner; the "leave":2 in the expected body is added on the
    // client's side, not by this caller.
    runTask(client.transferTeamOwner(token, QStringLiteral("t1"), QStringLiteral("u9")));
    EXPECT_EQ(lastBody(), QByteArray(R"({"new_owner_accid":"u9","leave":2})"));

    server.on(QStringLiteral("POST /api/v1/teams/t1/members/batch-chat-banned"), FakeReply::ok());
    runTask(client.setTeamMembersChatBanned(token, QStringLiteral("t1"), {QStringLiteral("a"), QStringLiteral("b")}, true));
    EXPECT_EQ(lastBody(), QByteArray(R"({"accids":["a","b"],"chat_banned":true})"));

    server.on(QStringLiteral("PATCH /api/v1/teams/t1/chat-banned"), FakeReply::ok());
    runTask(client.setTeamChatBanned(token, QStringLiteral("t1"), 3));
    EXPECT_EQ(lastBody(), QByteArray(R"({"mode":3})"));

    server.on(QStringLiteral("PATCH /api/v1/teams/t1/speak-window"), FakeReply::ok(R"({"team_id":"t1"})"));
    // The second span starts at 1200 and ends at 60. It goes out unchanged and in the given order:
    // the client neither swaps the ends nor refuses the span.
    const TeamProfile updated =
        runTask(client.updateSpeakWindow(token, QStringLiteral("t1"), {SpeakSpan{540, 600}, SpeakSpan{1200, 60}}));
    EXPECT_EQ(lastBody(), QByteArray(R"({"windows":[{"start":540,"end":600},{"start":1200,"end":60}]})"));
    EXPECT_EQ(updated.teamId, QStringLiteral("t1"));

    server.on(QStringLiteral("POST /api/v1/teams"), FakeReply::ok(R"({"team_id":"t7","members":[{"accid":"a"}]})"));
    const TeamProfile created = runTask(client.createTeam(token, QStringLiteral("Crew"), {QStringLiteral("a")}));
    EXPECT_EQ(lastBody(), QByteArray(R"({"name":"Crew","member_accids":["a"]})"));
    // The reply carries no member_count, so the 1 comes from counting its members array.
    EXPECT_EQ(created.memberCount, 1);

    server.on(QStringLiteral("POST /api/v1/teams/t1/owner-send"), FakeReply::ok(R"({"event_id":"x"})"));
    // The std::nullopt argument leaves its key out of the body altogether, whereas the empty text
    // after it is still sent, as "image_url":"".
    runTask(client.ownerSend(token, QStringLiteral("t1"), QStringLiteral("m1"), QStringLiteral("image"),
                             QStringLiteral("c1"), std::nullopt, QStringLiteral(""), 640, 480));
    EXPECT_EQ(lastBody(),
              QByteArray(R"({"target_accid":"m1","kind":"image","client_msg_id":"c1","image_url":"","width":640,"height":480})"));

    server.on(QStringLiteral("POST /api/v1/teams/t1/upgrade-requests"), FakeReply::ok(R"({"id":3,"status":"pending"})"));
    const TeamQuotaRequest quota = runTask(client.submitTeamUpgradeRequest(token, QStringLiteral("t1"), 2, QStringLiteral("grow")));
    EXPECT_EQ(lastBody(), QByteArray(R"({"target_level_id":2,"reason":"grow"})"));
    EXPECT_EQ(quota.status, QStringLiteral("pending"));
}

TEST_F(TeamEndpoints, HistoryQueries)
{
    server.on(QStringLiteral("GET /api/v1/teams/t1/history"),
              FakeReply::ok(R"({"items":[{"id":1,"body":"x"}],"next":"c2","has_more":true})"));
    // With no cursor and no time bounds the query still carries a limit of 50, which the caller
    // did not pass.
    const TeamHistoryPage first = runTask(client.teamHistory(token, QStringLiteral("t1"), std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(server.last().rawQuery, QStringLiteral("limit=50"));
    EXPECT_EQ(first.next, QStringLiteral("c2"));
    EXPECT_EQ(first.items.size(), 1);

    // The cursor is trimmed before it is encoded, so " c/2 " becomes c%2F2. The time bounds follow
    // the limit, in the order begin then end.
    runTask(client.teamHistory(token, QStringLiteral("t1"), QStringLiteral(" c/2 "), 1700000000000, 1700000600000));
    EXPECT_EQ(server.last().rawQuery,
              QStringLiteral("before=c%2F2&limit=50&begin_time=1700000000000&end_time=1700000600000"));
}

TEST_F(TeamEndpoints, JoinedTeamsPathAndQuery)
{
    // Routes are registered in their encoded form. The account id a/b+c has to arrive as the
    // single segment a%2Fb%2Bc, since a bare slash would split it in two.
    server.on(QStringLiteral("GET /api/v1/accounts/a%2Fb%2Bc/joined-teams"),
              FakeReply::ok(R"({"items":[{"team_id":1}],"has_more":true,"next_token":"n2"})"));
    const JoinedTeamPage page =
        runTask(client.joinedTeams(token, QStringLiteral("a/b+c"), QStringLiteral("p/1+ x"), 100));
    EXPECT_EQ(server.last().rawPath, QStringLiteral("/api/v1/accounts/a%2Fb%2Bc/joined-teams"));
    // The query encodes a space as + and therefore a real plus as %2B, so "p/1+ x" becomes
    // p%2F1%2B+x. Paths differ: there a space becomes %20, as the nick route in the next test
    // shows.
    EXPECT_EQ(server.last().rawQuery, QStringLiteral("page_token=p%2F1%2B+x&limit=100"));
    ASSERT_EQ(page.items.size(), 1);
    // The reply gives team_id as the number 1, which is read as the text "1".
    EXPECT_EQ(page.items[0].teamId, QStringLiteral("1"));
    EXPECT_EQ(page.nextToken, QStringLiteral("n2"));

    // A null token and an absent limit each drop their parameter, leaving no query. Unlike
    // teamHistory, this call puts in no limit of its own.
    runTask(client.joinedTeams(token, QStringLiteral("a/b+c"), QString(), std::nullopt));
    EXPECT_TRUE(server.last().rawQuery.isEmpty());
}

TEST_F(TeamEndpoints, TeamAndAccountIdsAreEncoded)
{
    // An unencoded ? would end the path and start the query, so the id t/1? must travel as
    // t%2F1%3F.
    server.on(QStringLiteral("GET /api/v1/teams/t%2F1%3F/lookup"), FakeReply::ok(R"({"team_id":"t/1?","join_mode":1})"));
    EXPECT_EQ(runTask(client.lookupTeam(token, QStringLiteral("t/1?"))).joinMode, 1);
    EXPECT_EQ(server.last().rawPath, QStringLiteral("/api/v1/teams/t%2F1%3F/lookup"));

    server.on(QStringLiteral("GET /api/v1/teams/t%2F1%3F"), FakeReply::ok(R"({"team_id":"t/1?"})"));
    EXPECT_EQ(runTask(client.getTeam(token, QStringLiteral("t/1?"))).teamId, QStringLiteral("t/1?"));
    EXPECT_EQ(server.last().rawPath, QStringLiteral("/api/v1/teams/t%2F1%3F"));

    // The dots of "../x" stay as they are, but its slash becomes %2F, so the id remains one
    // segment and cannot climb to a parent path.
    server.on(QStringLiteral("PATCH /api/v1/teams/t%201/members/..%2Fx/nick"), FakeReply::ok());
    runTask(client.updateTeamNick(token, QStringLiteral("t 1"), QStringLiteral("../x"), QStringLiteral("Nick")));
    EXPECT_EQ(server.last().rawPath, QStringLiteral("/api/v1/teams/t%201/members/..%2Fx/nick"));
    EXPECT_EQ(lastBody(), QByteArray(R"({"team_nick":"Nick"})"));

    // A bare # would begin a fragment, which is not sent to a server, and the id would arrive as
    // just "u".
    server.on(QStringLiteral("DELETE /api/v1/teams/t1/managers/u%23"), FakeReply::ok());
    runTask(client.removeTeamManager(token, QStringLiteral("t1"), QStringLiteral("u#")));
    EXPECT_EQ(server.last().rawPath, QStringLiteral("/api/v1/teams/t1/managers/u%23"));
}

TEST_F(TeamEndpoints, EmptyIdsAreRefusedBeforeAnyRequest)
{
    const QString t = QStringLiteral("t1");
    const QString none;
    // Wrapping the calls as void functions drops their differing result types, so one loop can run
    // them all. Both positions are covered: an empty team or account id, and an empty member id
    // beside a valid team id.
    const std::function<void()> calls[] = {
        [&] { runTask(client.getTeam(token, none)); },
        [&] { runTask(client.lookupTeam(token, none)); },
        [&] { runTask(client.updateTeam(token, none, TeamUpdate{})); },
        [&] { runTask(client.removeTeamMember(token, t, none)); },
        [&] { runTask(client.setTeamMemberChatBanned(token, t, none, true)); },
        [&] { runTask(client.removeTeamManager(token, t, none)); },
        [&] { runTask(client.leaveTeam(token, none)); },
        [&] { runTask(client.teamHistory(token, none, std::nullopt, std::nullopt, std::nullopt)); },
        [&] { runTask(client.unpinTeamMessage(token, none, 3)); },
        [&] { runTask(client.wipeTeamMemory(token, none, QStringLiteral("pw"))); },
        [&] { runTask(client.joinedTeams(token, none, QString(), 10)); },
    };
    for (const auto &call : calls) {
        try {
            call();
            // ADD_FAILURE records the failure without leaving the test, so the remaining calls are
            // still tried.
            ADD_FAILURE() << "an empty id went through";
        } catch (const CoreException &e) {
            // Status 0 marks a refusal made without any HTTP answer; a server's refusal carries
            // its own code, such as the 403 in RepliesAndFailures.
            EXPECT_EQ(e.status(), 0);
        }
    }
    // Checked once after the loop, on the full request list, so a single call that reached the
    // server would show here even if it also threw.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(TeamEndpoints, PinsAnswerTheWholeList)
{
    server.on(QStringLiteral("POST /api/v1/teams/t1/pinned"),
              FakeReply::ok(R"({"items":[{"message_id":1},{"message_id":2}]})"));
    // The server id is trimmed from " s9 " to s9, and the absent message id leaves no key behind.
    const QList<TeamPinnedItem> pins = runTask(client.pinTeamMessage(token, QStringLiteral("t1"), std::nullopt, QStringLiteral(" s9 ")));
    EXPECT_EQ(lastBody(), QByteArray(R"({"server_msg_id":"s9"})"));
    EXPECT_EQ(pins.size(), 2);

    server.on(QStringLiteral("DELETE /api/v1/teams/t1/pinned/2"), FakeReply::ok(R"({"pinned":[]})"));
    EXPECT_TRUE(runTask(client.unpinTeamMessage(token, QStringLiteral("t1"), 2)).isEmpty());
}

TEST_F(TeamEndpoints, RepliesAndFailures)
{
    // The two replies are used up in order, one for each recordOwnerEditAudit call below.
    server.on(QStringLiteral("POST /api/v1/teams/t1/owner-edit-audit"),
              QList<FakeReply>{FakeReply::ok(R"({"event_id":"7"})"), FakeReply::ok(R"({"event_id":12.8})")});
    // An event_id sent as the text "7" is not converted: the call still succeeds and answers 0.
    // The second reply holds the number 12.8, which is cut to 12.
    EXPECT_EQ(runTask(client.recordOwnerEditAudit(token, QStringLiteral("t1"), QStringLiteral("m"), QStringLiteral("s1"),
                                                  QStringLiteral("new"))),
              0);
    EXPECT_EQ(lastBody(), QByteArray(R"({"target_accid":"m","message_server_id":"s1","text":"new"})"));
    EXPECT_EQ(runTask(client.recordOwnerEditAudit(token, QStringLiteral("t1"), QStringLiteral("m"), QStringLiteral("s1"),
                                                  QStringLiteral("new"))),
              12);

    server.on(QStringLiteral("POST /api/v1/teams/t1/join-applications/5/decision"),
              FakeReply::ok(R"({"id":5,"status":"accepted"})"));
    EXPECT_EQ(runTask(client.decideJoinApplication(token, QStringLiteral("t1"), 5, QStringLiteral("accept"))).status,
              QStringLiteral("accepted"));
    EXPECT_EQ(lastBody(), QByteArray(R"({"action":"accept"})"));

    // A wrongly typed key is a format failure, not a server failure.
    server.on(QStringLiteral("GET /api/v1/team-levels"), FakeReply::ok(R"({"items":[{"id":"2"}]})"));
    EXPECT_THROW(runTask(client.listTeamLevels(token)), JsonParseError);

    server.on(QStringLiteral("GET /api/v1/teams/t1/join-applications"),
              FakeReply::json(403, R"({"code":"CODE_FORBIDDEN","message":"不是管理员"})"));
    // An HTTP error surfaces as CoreException with the server's status, unlike the JsonParseError
    // above for a successful reply of the wrong shape. FAIL covers the case where nothing is
    // thrown.
    try {
        runTask(client.joinApplications(token, QStringLiteral("t1")));
        FAIL();
    } catch (const CoreException &e) {
        EXPECT_EQ(e.status(), 403);
    }

    server.on(QStringLiteral("GET /api/v1/teams/t1/messages/42"), FakeReply::ok(R"({"id":42,"body":"hi"})"));
    const ChatMessage message = runTask(client.getTeamMessage(token, QStringLiteral("t1"), 42));
    EXPECT_EQ(message.id, 42);
    // The reply says nothing about coreBacked; the flag is set while the message is being read.
    // teamPinIdentity depends on it before it will use a message's numeric id.
    EXPECT_TRUE(message.coreBacked);
}

} // namespace
} // namespace orvane
