/*
 * Checks that the client refuses unusable ids and tokens before anything reaches the network. Each
 * call runs through a helper that turns the expected CoreException into a value, so its status and
 * message can be compared. The server's request list must still be empty at the end, which shows
 * that the refusal came first.
 */
#include "core/transport/core_exception.h"
#include "core/api/io_core_client.h"
#include "core/records/team_side_records.h"

#include "fake_server.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvane {
namespace {

using test::FakeReply;
using test::runTask;

// Ids and tokens come from outside: none of them may steer the request somewhere else.
class ClientInputs : public ::testing::Test
{
protected:
    // Runs the call and returns the CoreException it failed with.
    template<typename T>
    CoreException failureOf(QCoro::Task<T> task)
    {
        try {
            runTask(std::move(task));
        } catch (const CoreException &e) {
            return e;
        }
        // Records the failure without leaving the function, so a value is still needed. Its status
        // of -1 also fails the callers' check for 0.
        ADD_FAILURE() << "the call did not fail";
        return CoreException(-1, {});
    }

    test::FakeServer server;
    IoCoreClient client{server.baseUrl()};
    const QString token = QStringLiteral("tok");
};

TEST_F(ClientInputs, DotIdsAreRefusedBeforeAnyRequest)
{
    const QString dot = QStringLiteral(".");
    const QString dots = QStringLiteral("..");
    // The calls return tasks of different types; wrapping each in failureOf gives them one
    // signature and delays them until the loop. As path segments, "." and ".." would resolve to
    // another path.
    const struct
    {
        const char *name;
        std::function<CoreException()> call;
    } cases[] = {
        {"team manager", [&] { return failureOf(client.removeTeamManager(token, QStringLiteral("t1"), dots)); }},
        {"team of a manager", [&] { return failureOf(client.removeTeamManager(token, dots, QStringLiteral("a"))); }},
        {"team lookup", [&] { return failureOf(client.lookupTeam(token, dots)); }},
        {"team", [&] { return failureOf(client.getTeam(token, dot)); }},
        {"team member", [&] { return failureOf(client.removeTeamMember(token, QStringLiteral("t1"), dot)); }},
        {"friend", [&] { return failureOf(client.friendDelete(dots, token)); }},
        {"block", [&] { return failureOf(client.blockRemove(dot, token)); }},
        {"user card", [&] { return failureOf(client.userCard(dots, token, QString())); }},
        {"read receipt", [&] { return failureOf(client.getReadReceipt(token, 7, dots)); }},
        {"joined teams", [&] { return failureOf(client.joinedTeams(token, dots, QString(), std::nullopt)); }},
        {"empty id", [&] { return failureOf(client.getTeam(token, QString())); }},
    };
    for (const auto &c : cases) {
        const CoreException e = c.call();
        // Status 0 stands for a failure without any HTTP reply.
        EXPECT_EQ(e.status(), 0) << c.name;
        EXPECT_EQ(e.message(), QStringLiteral("缺少有效的编号")) << c.name;
    }
    EXPECT_TRUE(server.requests().isEmpty());
    // The path helper refuses the id by itself, with no client or task involved.
    EXPECT_THROW(teamLookupPath(QStringLiteral("..")), CoreException);
}

TEST_F(ClientInputs, ATokenThatWouldSplitTheRequestIsNeverSent)
{
    // With this reply in place, a request that did go out would succeed, and failureOf would
    // report it.
    server.on(QStringLiteral("GET /api/v1/conversations"), FakeReply::ok(R"({"items":[]})"));
    // A line break ends a header line: the first token would start a second request, the second
    // would add a header.
    const QString unsafe[] = {QStringLiteral("t\r\n\r\nGET /smuggled HTTP/1.1"), QStringLiteral("t\r\nX-Injected: yes")};
    for (const QString &bad : unsafe) {
        const CoreException e = failureOf(client.listConversations(bad));
        EXPECT_EQ(e.status(), 0);
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
} // namespace orvane
