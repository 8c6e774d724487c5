/*
 * Checks that a team's mutes and speaking windows stop a member's message whichever way it comes
 * in: over the IM wire, through the product API, or by a direct call into the server's message
 * service. The fixture makes a team of an owner and two members, and sendAs logs in as one of them
 * and reports the answer's code and text. Rules are set through the product client and then tested
 * by sending, so the tests also show that the product side and the IM side share one state. The
 * exception is a send the server marks as made on a member's behalf, which a mute does not hold.
 */
#include "dev_fixture.h"
#include "dev_im_peer.h"

#include "core/api/conversation_api.h"
#include "core/records/conversation_summary.h"
#include "core/transport/core_exception.h"
#include "core/base/json_in.h"
#include "core/records/speak_span.h"
#include "imsdk/nim_conversation.h"
#include "imsdk/nim_message.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_service/wire_session.h"
#include "imsdk_wire/wire_codec.h"
#include "imsdk_wire/wire_frame.h"
#include "run_task.h"

#include <functional>
#include <memory>
#include <vector>

namespace orvane::test {
namespace {

// Gives each test a fresh team with the owner, alice and bob in it, none of them muted yet.
class TeamGuardTest : public DevServerTest
{
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        owner = signedInAccount(QStringLiteral("owner@example.com"));
        alice = signedInAccount(QStringLiteral("alice@example.com"));
        bob = signedInAccount(QStringLiteral("bob@example.com"));
        befriendAll(owner, {alice, bob});
        team = runTask(client->createTeam(owner.token, QStringLiteral("周末爬山"), {alice.accid, bob.accid}));
    }

    // Sends a text into the team over the wire as the account; answers code and description.
    std::pair<int, QString> sendAs(const SessionInfo &sender)
    {
        // Every send opens its own connection and logs in with a token fetched for it, so no
        // session is carried over from before a rule was set.
        DevImPeer peer(*server, runTask(client->fetchNimToken(sender.token, false)));
        EXPECT_TRUE(peer.loggedIn);
        NimMessage message;
        message.messageType = NimMessageType::Text;
        message.text = QStringLiteral("在吗");
        // The text is the same each time, so the counter is what tells one message from the next.
        message.messageClientId = QStringLiteral("c-%1").arg(++sent_);
        const Json answer = peer.call(
            "messages.send",
            Json{{"conversationId", utf8(joinNimConversationId(sender.accid, NimConversationType::Team, team.teamId))},
                 {"message", toWire(message)}});
        // An answer without a code gives 0, which matches neither the 200 nor the 403 the tests
        // expect.
        return {answer.value("code", 0), qs(answer.value("desc", std::string()))};
    }

    SessionInfo owner, alice, bob;
    TeamProfile team;

private:
    int sent_ = 0;
};

TEST_F(TeamGuardTest, MutesAndSpeakingWindowsHoldForImClients)
{
    // The minute of now in UTC+8, to set a window that is closed now.
    const int minute = beijingMinuteOfDay(time.nowMicros());
    // The window opens an hour from now and lasts an hour, with the remainder keeping both ends
    // within the day. At 23:30, minute 1410, it is 30 to 90; at 22:30, minute 1350, it is 1410 to
    // 30 and runs over midnight.
    const QList<SpeakSpan> closedNow{SpeakSpan{(minute + 60) % 1440, (minute + 120) % 1440}};
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        QString refusedText; // for the muted sender (alice, or the owner for mode 3)
        bool ownerMaySend;
    };
    // The lambdas read the owner, alice and the team through this when they are called, so they
    // act on the team that SetUp has just rebuilt. The window is copied in.
    const std::vector<Case> cases = {
        {"member muted",
         [this] { runTask(client->setTeamMemberChatBanned(owner.token, team.teamId, alice.accid, true)); },
         QStringLiteral("你已被禁言，无法发送消息"), true},
        {"members muted",
         [this] { runTask(client->setTeamChatBanned(owner.token, team.teamId, 1)); },
         QStringLiteral("全员禁言中，仅群主与管理员可发言"), true},
        {"everyone muted",
         [this] { runTask(client->setTeamChatBanned(owner.token, team.teamId, 3)); },
         QStringLiteral("全员禁言中（含群主），解除后可发言"), false},
        {"outside the speaking window",
         [this, closedNow] { runTask(client->updateSpeakWindow(owner.token, team.teamId, closedNow)); },
         speakWindowsClosedMessage(closedNow), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from a new server and team, so that one rule cannot answer for the
        // next. The first round undoes the SetUp that the test framework has already run.
        TearDown();
        SetUp();
        EXPECT_EQ(sendAs(alice).first, 200) << "before the rule";
        c.arrange();
        const auto refused = sendAs(alice);
        EXPECT_EQ(refused.first, 403);
        EXPECT_EQ(refused.second, c.refusedText);
        const auto byOwner = sendAs(owner);
        EXPECT_EQ(byOwner.first, c.ownerMaySend ? 200 : 403);
        if (!c.ownerMaySend) {
            EXPECT_EQ(byOwner.second, c.refusedText);
        }
    }
}

TEST_F(TeamGuardTest, AMutedMemberCannotSendThroughTheProductApiEither)
{
    ASSERT_EQ(sendAs(alice).first, 200); // the team conversation now exists for alice
    runTask(client->setTeamMemberChatBanned(owner.token, team.teamId, alice.accid, true));
    // The team conversation is the only one alice has.
    const QList<ConversationSummary> rows = runTask(client->listConversations(alice.token));
    // Stops the test here if the list is empty, since first() below needs a row.
    ASSERT_EQ(rows.size(), 1);
    const qint64 conversationId = rows.first().id;
    SendMessageOptions text;
    text.text = QStringLiteral("still here");
    try {
        runTask(client->sendMessage(alice.token, QStringLiteral("api-1"), conversationId, QStringLiteral("text"), text));
        // Without this a send that went through would throw nothing, and the test would pass.
        ADD_FAILURE() << "a muted member's send went through";
    } catch (const CoreException &failure) {
        EXPECT_EQ(failure.status(), 403);
        EXPECT_EQ(failure.message(), QStringLiteral("你已被禁言，无法发送消息"));
    }
}

TEST_F(TeamGuardTest, TheServiceStillSpeaksForAMutedMember)
{
    runTask(client->setTeamMemberChatBanned(owner.token, team.teamId, alice.accid, true));
    // The mute is alice's alone, so bob's message shows that the team itself is still open.
    EXPECT_EQ(sendAs(bob).first, 200);
    // A send the server makes in the member's name says so, and is not the member speaking;
    // one without a client that does not say so is the member's own, and held like it.
    NimMessage message;
    message.text = QStringLiteral("代发");
    const QString conversation = joinNimConversationId(alice.accid, NimConversationType::Team, team.teamId);
    // The two calls differ only in the origin: neither names a client, and the message and the
    // account are the same. The different outcome therefore comes from OnBehalf alone.
    EXPECT_TRUE(server->im().messages().send(alice.accid, QString(), conversation, message, SendOrigin::OnBehalf).ok());
    const auto own = server->im().messages().send(alice.accid, QString(), conversation, message);
    EXPECT_EQ(own.code, 403);
    EXPECT_EQ(own.desc, QStringLiteral("你已被禁言，无法发送消息"));
}

} // namespace
} // namespace orvane::test
