/*
 * Checks what an account can still read or send after it leaves a team, is blocked, or has a
 * message recalled. The tests start from three accounts that are friends with one another, act
 * through the product API client or through a DevImPeer logged in with a fetched token, and then
 * look at what the accounts concerned can see. Product API refusals are read as the status of a
 * CoreException, IM refusals as the code in the reply. Where something must be hidden, the team
 * test also checks that older or permitted content is still there, so an empty answer can't pass.
 */
#include "dev_fixture.h"
#include "dev_im_peer.h"

#include "core/api/conversation_api.h"
#include "core/records/conversation_summary.h"
#include "core/transport/core_exception.h"
#include "core/records/read_receipt.h"
#include "imsdk/nim_conversation.h"
#include "imsdk/nim_message.h"
#include "imsdk_wire/wire_codec.h"
#include "run_task.h"

#include <chrono>

namespace orvane::test {
namespace {

// Runs the task and gives the status of the CoreException it throws, or 0 if it completes, so a
// call that wrongly succeeds fails the comparison with 404 or 400. Other exception types pass
// through to the test.
template<typename T>
int accessFailureStatus(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const CoreException &failure) {
        return failure.status();
    }
    return 0;
}

// Who reads and who reaches a conversation through the product API and the IM service the
// server runs.
class ConversationAccessTest : public DevServerTest
{
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        owner = signedInAccount(QStringLiteral("owner@example.test"));
        alice = signedInAccount(QStringLiteral("alice@example.test"));
        bob = signedInAccount(QStringLiteral("bob@example.test"));
        // With this and the next line each pair among the three is befriended, so a refused
        // message in the block test can't be put down to a missing friendship.
        befriendAll(owner, {alice, bob});
        befriend(alice, bob);
    }

    // The account's only conversation row.
    ConversationSummary onlyRow(const SessionInfo &account)
    {
        const QList<ConversationSummary> rows = runTask(client->listConversations(account.token));
        // A failed expectation doesn't stop the helper, so value(0) below returns a default-built
        // row for an empty list instead of reading out of range.
        EXPECT_EQ(rows.size(), 1);
        return rows.value(0);
    }

    ChatMessage sendText(const SessionInfo &from, qint64 conversationId, const QString &clientId, const QString &text)
    {
        SendMessageOptions options;
        options.text = text;
        return runTask(client->sendMessage(from.token, clientId, conversationId, QStringLiteral("text"), options));
    }

    // Returns the whole reply instead of failing on a refusal, because callers check both the code
    // and the text that comes with it.
    Json imSend(DevImPeer &peer, const QString &conversationId, const QString &text)
    {
        NimMessage message;
        message.messageType = NimMessageType::Text;
        message.text = text;
        return peer.call("messages.send", Json{{"conversationId", utf8(conversationId)}, {"message", toWire(message)}});
    }

    SessionInfo owner, alice, bob;
};

TEST_F(ConversationAccessTest, AMemberWhoLeftReadsNothingSaidAfterwards)
{
    const TeamProfile team = runTask(client->createTeam(owner.token, QStringLiteral("爬山"), {alice.accid, bob.accid}));
    const qint64 ownersRow = onlyRow(owner).id;
    sendText(owner, ownersRow, QStringLiteral("c-1"), QStringLiteral("出发前 hello"));
    // Read while Alice is still a member. The same row id is used after she has left, since her
    // earlier history must stay readable through it.
    const qint64 alicesRow = onlyRow(alice).id;
    runTask(client->leaveTeam(alice.token, team.teamId));
    // Moves the test's clock on, so that the second message is later than her leaving and doesn't
    // share its instant.
    time.advance(std::chrono::seconds(1));
    const ChatMessage after = sendText(owner, ownersRow, QStringLiteral("c-2"), QStringLiteral("出发后 hello"));
    const QString afterId = after.serverMsgId.value_or(QString());
    // With an empty id the comparison and the two failing calls below would prove nothing about
    // this message, so the test stops here.
    ASSERT_FALSE(afterId.isEmpty());

    QStringList bodies;
    for (const ChatMessage &message : runTask(client->listMessages(alice.token, alicesRow, {}, {}, {})).items)
        bodies.append(message.body);
    EXPECT_TRUE(bodies.contains(QStringLiteral("出发前 hello")));
    EXPECT_FALSE(bodies.contains(QStringLiteral("出发后 hello")));
    // Her row remains in the list, but its preview and last message id must not give away what was
    // said after she left.
    const ConversationSummary row = onlyRow(alice);
    EXPECT_NE(row.lastBody, QStringLiteral("出发后 hello"));
    EXPECT_NE(row.lastServerMsgId, afterId);
    // Both messages contain "hello", so the search word matches each of them; only her having left
    // keeps the second out of the hits.
    QStringList found;
    for (const CloudMessageHit &hit : runTask(client->searchCloudMessages(alice.token, 50, QStringLiteral("hello"))).items)
        found.append(hit.text);
    EXPECT_EQ(found, QStringList{QStringLiteral("出发前 hello")});
    EXPECT_EQ(accessFailureStatus(client->getReadReceipt(alice.token, alicesRow, afterId)), 404);
    EXPECT_EQ(accessFailureStatus(client->markRead(alice.token, alicesRow, afterId)), 400);

    // Over the IM service the same.
    DevImPeer peer(*server, runTask(client->fetchNimToken(alice.token, false)));
    ASSERT_TRUE(peer.loggedIn);
    // Alice names the team as one she knows although she has left it, and that must not bring her
    // the later message. The messages are searched as dumped text, so a leak in a nested field is
    // found too.
    const Json synced = peer.call("sync", Json{{"knownTeamIds", Json::array({utf8(team.teamId)})}});
    ASSERT_EQ(synced.value("code", 0), 200);
    EXPECT_EQ(synced["data"]["messages"].dump().find("出发后"), std::string::npos);
    EXPECT_NE(synced["data"]["messages"].dump().find("出发前"), std::string::npos);

    // Those still in read on.
    bodies.clear();
    for (const ChatMessage &message : runTask(client->listMessages(bob.token, onlyRow(bob).id, {}, {}, {})).items)
        bodies.append(message.body);
    EXPECT_TRUE(bodies.contains(QStringLiteral("出发后 hello")));
}

TEST_F(ConversationAccessTest, ABlockedSendersImMessageIsRefused)
{
    runTask(client->blockAdd(alice.accid, bob.token)); // bob blocks alice
    DevImPeer fromAlice(*server, runTask(client->fetchNimToken(alice.token, false)));
    // Bob is logged in before Alice sends, so the empty list of pushes below means that nothing
    // was delivered to him, not that he was away.
    DevImPeer atBob(*server, runTask(client->fetchNimToken(bob.token, false)));
    ASSERT_TRUE(fromAlice.loggedIn);
    ASSERT_TRUE(atBob.loggedIn);
    const Json refused = imSend(fromAlice, joinNimConversationId(alice.accid, NimConversationType::P2p, bob.accid),
                                QStringLiteral("在吗"));
    EXPECT_EQ(refused.value("code", 0), 403);
    EXPECT_EQ(refused.value("desc", std::string()), "消息已发出，但被对方拒收了");
    EXPECT_TRUE(atBob.pushes(QStringLiteral("messages.received")).empty());
    // The other way, and to anyone else, messages still go.
    EXPECT_EQ(imSend(atBob, joinNimConversationId(bob.accid, NimConversationType::P2p, alice.accid),
                     QStringLiteral("你好"))
                  .value("code", 0),
              200);
    // The block holds for one pair in one direction: Alice still reaches the owner, as Bob above
    // still reaches her.
    EXPECT_EQ(imSend(fromAlice, joinNimConversationId(alice.accid, NimConversationType::P2p, owner.accid),
                     QStringLiteral("你好"))
                  .value("code", 0),
              200);
    runTask(client->blockRemove(alice.accid, bob.token));
    // The same message to the same conversation as the refused one, so lifting the block is what
    // changes 403 into 200.
    EXPECT_EQ(imSend(fromAlice, joinNimConversationId(alice.accid, NimConversationType::P2p, bob.accid),
                     QStringLiteral("在吗"))
                  .value("code", 0),
              200);
}

// The server's list tells a recalled last message as recalled: its text is gone for both.
TEST_F(ConversationAccessTest, ARecalledLastMessageNoLongerShowsItsTextInTheList)
{
    DevImPeer fromAlice(*server, runTask(client->fetchNimToken(alice.token, false)));
    ASSERT_TRUE(fromAlice.loggedIn);
    const Json sent = imSend(fromAlice, joinNimConversationId(alice.accid, NimConversationType::P2p, bob.accid),
                             QStringLiteral("明天不去了"));
    ASSERT_EQ(sent.value("code", 0), 200) << sent.dump();
    // The recall hands back the message just as the send reply returned it, which is why the send
    // must have succeeded first.
    const Json recalled = fromAlice.call("messages.revoke", Json{{"message", sent["data"]}});
    ASSERT_EQ(recalled.value("code", 0), 200) << recalled.dump() << sent.dump();
    for (const SessionInfo &who : {alice, bob}) {
        const ConversationSummary row = onlyRow(who);
        // A missing last body turns into an empty string and fails the comparison, so the row must
        // carry the recall notice and not merely lack the old text.
        EXPECT_EQ(row.lastBody.value_or(QString()).toStdString(), "已撤回");
    }
}

} // namespace
} // namespace orvane::test
