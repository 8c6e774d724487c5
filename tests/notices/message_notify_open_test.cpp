/*
 * These tests check how a tapped message notification becomes a conversation to open. Each one
 * builds a seed row from the user's accid and the notified target, then resolves it through a real
 * client against a fake server on which the test has set its reply. A good reply fills in the row,
 * while offline or after a failure the seed itself is what remains.
 */
#include "notices/message_notify_open.h"

#include "core/api/io_core_client.h"
#include "fake_server.h"
#include "run_task.h"

#include <gtest/gtest.h>
#include <vector>

namespace orvane::test {
namespace {

// Replies are registered under method and path. The team route contains its id, so it answers only
// for t7.
const QString kOpen = QStringLiteral("POST /api/v1/conversations");
const QString kTeam = QStringLiteral("GET /api/v1/teams/t7");

class MessageNotifyOpenTest : public ::testing::Test
{
protected:
    MessageNotifyResolved resolve(MessageNotifyKind kind, const QString &id, bool offline = false)
    {
        const ConversationSummary seed = conversationSeedForMessageNotify(session.accid, {id, kind});
        return runTask(resolveMessageNotifyConversation(client, session, seed, offline));
    }

    // The server must be declared before the client, whose initializer reads its address.
    FakeServer server;
    std::shared_ptr<CoreClient> client = std::make_shared<IoCoreClient>(server.baseUrl());
    SessionInfo session{QStringLiteral("ov1"), QStringLiteral("tok")};
};

TEST_F(MessageNotifyOpenTest, APersonsConversationIsOpenedOnTheServerAndKeepsItsImId)
{
    server.on(kOpen, FakeReply::ok(R"({"id":12,"conv_type":"p2p","peer":{"accid":"ov9","nickname":"九"}})"));
    const MessageNotifyResolved resolved = resolve(MessageNotifyKind::p2p, QStringLiteral("ov9"));
    EXPECT_EQ(resolved.kind, MessageNotifyResolved::Kind::row);
    EXPECT_EQ(resolved.row.id, 12);
    EXPECT_EQ(resolved.row.peer.nickname, QStringLiteral("九"));
    // The reply carries no IM id, so this one comes from the seed: the user's accid, 1 for a
    // person, then the peer. Losing it would break matching by IM id.
    EXPECT_EQ(resolved.row.nimConversationId, QStringLiteral("ov1|1|ov9"));
    EXPECT_EQ(server.last().body, QByteArray(R"({"peer_accid":"ov9"})"));
}

TEST_F(MessageNotifyOpenTest, ASuperTeamOpensAsATeamWithTheServersRow)
{
    server.on(kTeam, FakeReply::ok(R"({"team_id":"t7","name":"七组","member_count":5,"conversation_id":31})"));
    const MessageNotifyResolved resolved = resolve(MessageNotifyKind::superTeam, QStringLiteral("t7"));
    EXPECT_EQ(resolved.kind, MessageNotifyResolved::Kind::row);
    // The row takes its id from conversation_id, not from team_id.
    EXPECT_EQ(resolved.row.id, 31);
    EXPECT_TRUE(resolved.row.peer.isTeam());
    EXPECT_EQ(resolved.row.peer.name, QStringLiteral("七组"));
    EXPECT_EQ(resolved.row.peer.memberCount, 5);
    EXPECT_EQ(resolved.row.nimConversationId, QStringLiteral("ov1|3|t7"));
}

TEST_F(MessageNotifyOpenTest, OfflineTheSeedOpensWithoutAServerCall)
{
    const MessageNotifyResolved resolved = resolve(MessageNotifyKind::p2p, QStringLiteral("ov9"), true);
    EXPECT_EQ(resolved.kind, MessageNotifyResolved::Kind::row);
    // Zero marks a row the server hasn't supplied.
    EXPECT_EQ(resolved.row.id, 0);
    EXPECT_EQ(resolved.row.peer.accid, QStringLiteral("ov9"));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(MessageNotifyOpenTest, FailuresFallBackToTheSeedExceptAFriendshipOrASessionTheServerRefuses)
{
    struct Case
    {
        const char *what;
        FakeReply reply;
        MessageNotifyResolved::Kind kind;
    };
    // Status alone doesn't decide. Of the two 403 replies only NOT_FRIEND asks for a friendship,
    // and of the two 401 replies only UNAUTHORIZED ends in unauthorized.
    const std::vector<Case> cases = {
        {"not a friend", FakeReply::json(403, R"({"code":"NOT_FRIEND","msg":"请先添加对方为好友"})"),
         MessageNotifyResolved::Kind::needFriend},
        {"another refusal", FakeReply::json(403, R"({"code":"FORBIDDEN","msg":"禁止"})"), MessageNotifyResolved::Kind::row},
        {"a lapsed session", FakeReply::json(401, R"({"code":"UNAUTHORIZED","msg":"登录已失效"})"),
         MessageNotifyResolved::Kind::unauthorized},
        // Signed in elsewhere: the kick already ends this session; the chat opens on the seed.
        {"a replaced session", FakeReply::json(401, R"({"code":"SESSION_REPLACED","msg":"x"})"),
         MessageNotifyResolved::Kind::row},
        {"a server failure", FakeReply::json(500, "{}"), MessageNotifyResolved::Kind::row},
        {"a dropped link", FakeReply::close(), MessageNotifyResolved::Kind::row},
    };
    for (const Case &c : cases) {
        // The server is shared by all rounds, so each one sets its own reply for the route before
        // resolving.
        server.on(kOpen, c.reply);
        const MessageNotifyResolved resolved = resolve(MessageNotifyKind::p2p, QStringLiteral("ov9"));
        EXPECT_EQ(resolved.kind, c.kind) << c.what;
        // The seed comes back in every case, including the two where the chat isn't opened, so the
        // caller still knows whom it was about.
        EXPECT_EQ(resolved.row.id, 0) << c.what;
        EXPECT_EQ(resolved.row.peer.accid, QStringLiteral("ov9")) << c.what;
    }
}

} // namespace
} // namespace orvane::test
