// What a tapped hidden-search hit opens, against the product server on loopback.
#include "core/api/io_core_client.h"
#include "phone/shell/shell_hit_open.h"
#include "fake_server.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Joins the hit planner to a loopback server through the HTTP client. Only the IM id comes from
// memory, and each target asked for is logged in imAsks, so a test can tell whether that port was
// used.
class ShellHitOpenTest : public ::testing::Test
{
protected:
    ShellHitPorts ports()
    {
        ShellHitPorts ports;
        // Both client lambdas hold their own shared pointer, so the client lives as long as the
        // ports. The id lambda holds this instead and must not outlive the fixture.
        auto client = core;
        ports.openConversation = [client](QString peer) { return client->openConversation(QStringLiteral("tok"), peer); };
        ports.getTeam = [client](QString teamId) { return client->getTeam(QStringLiteral("tok"), teamId); };
        // The IM SDK's official ids: "<self>|<type>|<target>".
        ports.officialNimId = [this](QString target, int type) -> QCoro::Task<std::optional<QString>> {
            imAsks.append(target);
            co_return QStringLiteral("ov1|%1|%2").arg(type).arg(target);
        };
        return ports;
    }

    FakeServer server;
    // Takes the server's address when it is built, so server has to be declared first.
    std::shared_ptr<CoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl());
    QStringList imAsks;
};

// A failed team fetch is not the end: the conversation is made from the hit, with id 0 because no
// server id is known.
TEST_F(ShellHitOpenTest, ATeamThatCannotBeFetchedOpensWithIdZeroAndItsOfficialImId)
{
    server.on(QStringLiteral("GET /api/v1/teams/t77"), FakeReply::json(500, "{}"));
    const ShellHitOpening opening = runTask(planMessageHitOpening(
        ports(), messageHitForGroup(GroupSearchHit{QStringLiteral("t77"), QStringLiteral("读书会")})));
    ASSERT_TRUE(opening.conversation);
    EXPECT_FALSE(opening.prompt);
    EXPECT_EQ(opening.conversation->id, 0);
    EXPECT_EQ(opening.conversation->peer.convType, QStringLiteral("team"));
    EXPECT_EQ(opening.conversation->peer.teamId, QStringLiteral("t77"));
    EXPECT_EQ(opening.conversation->peer.name, QStringLiteral("读书会"));
    // The middle part is the conversation type, 2 for a team and 1 for a person, so this also
    // proves which type the planner passed to officialNimId.
    EXPECT_EQ(opening.conversation->nimConversationId, QStringLiteral("ov1|2|t77"));
    EXPECT_EQ(server.count(QStringLiteral("POST /api/v1/conversations")), 0) << "teams are never opened as people";
}

TEST_F(ShellHitOpenTest, AFetchedTeamOpensWithItsServerConversation)
{
    server.on(QStringLiteral("GET /api/v1/teams/t5"),
              FakeReply::ok(R"({"team_id":"t5","name":"五","owner_accid":"ov1","conversation_id":55})"));
    const ShellHitOpening opening = runTask(
        planMessageHitOpening(ports(), messageHitForGroup(GroupSearchHit{QStringLiteral("t5"), QStringLiteral("五")})));
    ASSERT_TRUE(opening.conversation);
    // Taken from conversation_id in the team's reply, so the fallback id 0 does not appear here.
    EXPECT_EQ(opening.conversation->id, 55);
}

// A person conversation: the server's when it opens; the prompt for a non-friend; a row made
// from the hit when the server fails otherwise.
TEST_F(ShellHitOpenTest, APersonHitOpensTheServersConversationOrPromptsOrFallsBack)
{
    struct Case
    {
        const char *name;
        FakeReply reply;
        // Three outcomes in one field: empty means that no conversation opens, 0 means a row made
        // from the hit, and another number is the server's own id.
        std::optional<qint64> id;
        bool prompt;
    };
    // Status 403 alone does not bring the prompt. With the code NOT_FRIEND it does, while the same
    // status with NOPE falls back to id 0, just as a 500 does.
    const Case cases[] = {
        {"opened", FakeReply::ok(R"({"id":7,"conv_type":"p2p","peer":{"accid":"ov9","nickname":"九"}})"), 7, false},
        {"not a friend", FakeReply::json(403, R"({"code":"NOT_FRIEND","msg":"请先添加对方为好友"})"), std::nullopt, true},
        {"other refusal", FakeReply::json(403, R"({"code":"NOPE","msg":"不行"})"), 0, false},
        {"server down", FakeReply::json(500, "{}"), 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.on(QStringLiteral("POST /api/v1/conversations"), c.reply);
        MessageSearchHit hit;
        hit.text = QStringLiteral("你好");
        hit.conversationTitle = QStringLiteral("九号");
        hit.conversationType = 1;
        // The spaces are deliberate: the prompt and the fallback row must both carry the trimmed
        // "ov9".
        hit.peerAccid = QStringLiteral(" ov9 ");
        hit.messageId = QStringLiteral("m1");
        const ShellHitOpening opening = runTask(planMessageHitOpening(ports(), hit));
        EXPECT_EQ(opening.prompt.has_value(), c.prompt);
        if (c.prompt)
            EXPECT_EQ(*opening.prompt, (AddFriendPrompt{QStringLiteral("ov9"), QStringLiteral("九号")}));
        ASSERT_EQ(opening.conversation.has_value(), c.id.has_value());
        // The prompt case has no conversation, and reading the empty optional below would be
        // undefined.
        if (!c.id)
            continue;
        EXPECT_EQ(opening.conversation->id, *c.id);
        // Only a row made from the hit is compared with the hit's own data: the title becomes the
        // nickname, and the IM id is asked for with type 1.
        if (*c.id == 0) {
            EXPECT_EQ(opening.conversation->peer.accid, QStringLiteral("ov9"));
            EXPECT_EQ(opening.conversation->peer.nickname, QStringLiteral("九号"));
            EXPECT_EQ(opening.conversation->nimConversationId, QStringLiteral("ov1|1|ov9"));
        }
    }
}

TEST_F(ShellHitOpenTest, ALocalHitKeepsItsRowsImDataUnderTheServersId)
{
    server.on(QStringLiteral("POST /api/v1/conversations"),
              FakeReply::ok(R"({"id":9,"conv_type":"p2p","peer":{"accid":"ov4","nickname":"四"}})"));
    ConversationSummary row;
    // A negative id marks this row apart from the server's 9. The opened conversation must take
    // the 9 and still keep the row's unread count and IM id.
    row.id = -12;
    row.peer.accid = QStringLiteral("ov4");
    row.unread = 2;
    row.nimConversationId = QStringLiteral("ov1|1|ov4");
    MessageSearchHit hit;
    hit.conversationTitle = QStringLiteral("四");
    hit.conversation = row;
    const ShellHitOpening opening = runTask(planMessageHitOpening(ports(), hit));
    ASSERT_TRUE(opening.conversation);
    EXPECT_EQ(opening.conversation->id, 9);
    EXPECT_EQ(opening.conversation->unread, 2);
    EXPECT_EQ(opening.conversation->nimConversationId, QStringLiteral("ov1|1|ov4"));
    // The row already brought its IM id, so the planner had no reason to ask the port for one.
    EXPECT_TRUE(imAsks.isEmpty());
}

} // namespace
} // namespace orvane::test
