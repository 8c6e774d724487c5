/*
 * Drives the conversation routes of an in-process development server through the project's own
 * client and checks the answers, including the status of refused calls. The fixture signs in two
 * accounts and makes them friends before each test, since the server opens a one-to-one
 * conversation only between friends. A test then opens a conversation, sends into it with its id,
 * and reads it back as one side or the other. Some checks go around the client: one looks straight
 * into the IM message store, and malformed bodies are posted with raw().
 */
#include "core/transport/core_exception.h"
#include "core/transport/core_failures.h"
#include "dev_fixture.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_messages.h"
#include "run_task.h"

namespace orvane::test {
namespace {

// Runs the task to its end and turns a CoreException into its status, so that a refusal can be
// compared as a number. A task that finishes normally gives 0 and its result is dropped. Other
// exception types are not caught here and fail the test.
template<typename T>
qint64 convFailureStatus(QCoro::Task<T> task)
{
    try {
        // QCoro::Task is move-only, so the task has to be moved on.
        runTask(std::move(task));
    } catch (const CoreException &failure) {
        return failure.status();
    }
    return 0;
}

class ConversationRoutesTest : public DevServerTest
{
protected:
    void SetUp() override
    {
        // The base creates the server and the client, which the account calls below need.
        DevServerTest::SetUp();
        alice = signedInAccount(QStringLiteral("alice@example.test"));
        bob = signedInAccount(QStringLiteral("bob@example.test"));
        befriend(alice, bob);
    }

    // Hides the fixture's function of the same name and signature; this one sends a greeting with
    // the request, where the base sends none. The id answered to the sender is the one the
    // receiver accepts, so the second call must use the other account's token.
    void befriend(const SessionInfo &from, const SessionInfo &to)
    {
        const qint64 id = runTask(client->friendRequestCreate(from.token, QStringLiteral("hi"), to.accid)).id;
        runTask(client->friendRequestAccept(to.token, id));
    }

    // The client id marks a retry: a second send with the same id gives back the first message.
    // Different messages in one conversation therefore need different ids.
    ChatMessage sendText(const SessionInfo &from, qint64 conversationId, const QString &clientId, const QString &text)
    {
        SendMessageOptions options;
        options.text = text;
        return runTask(client->sendMessage(from.token, clientId, conversationId, QStringLiteral("text"), options));
    }

    SessionInfo alice;
    SessionInfo bob;
};

TEST_F(ConversationRoutesTest, TextReachesTheOtherSideThroughTheImStoreAndReadComesBack)
{
    const ConversationSummary opened = runTask(client->openConversation(alice.token, bob.accid));
    ASSERT_GT(opened.id, 0);
    EXPECT_EQ(opened.peer.accid, bob.accid);
    // This is the default nickname that makeAccount gives, as the fixture passes none.
    EXPECT_EQ(opened.peer.nickname, QStringLiteral("测试用户"));

    const ChatMessage sent = sendText(alice, opened.id, QStringLiteral("c-1"), QStringLiteral("你好"));
    EXPECT_EQ(sent.body, QStringLiteral("你好"));
    EXPECT_EQ(sent.clientMsgId, QStringLiteral("c-1"));
    // Asserted, not just expected, because the value is dereferenced in the checks below.
    ASSERT_TRUE(sent.serverMsgId.has_value());

    // One store: the IM side sees the message the product API took.
    const auto history = server->im().messages().visibleFor(
        bob.accid, ServiceMessages::keyOf(bob.accid, NimConversationType::P2p, alice.accid));
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.front().messageServerId, *sent.serverMsgId);

    // Bob has not opened anything: alice's message alone puts the conversation on his list, with
    // one unread. His later calls use the id from his own row, while alice's use the id from her
    // own opening.
    const QList<ConversationSummary> bobs = runTask(client->listConversations(bob.token));
    ASSERT_EQ(bobs.size(), 1);
    EXPECT_EQ(bobs.front().peer.accid, alice.accid);
    EXPECT_EQ(bobs.front().lastBody, QStringLiteral("你好"));
    EXPECT_EQ(bobs.front().unread, 1);
    EXPECT_EQ(runTask(client->unreadTotal(bob.token)), 1);

    const MessagesPage page = runTask(client->listMessages(bob.token, bobs.front().id, {}, {}, {}));
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items.front().senderAccid, alice.accid);

    // The receipt is asked for before and after bob marks the message read, so the change can be
    // put down to markRead.
    EXPECT_FALSE(runTask(client->getReadReceipt(alice.token, opened.id, *sent.serverMsgId)).allRead);
    EXPECT_EQ(runTask(client->markRead(bob.token, bobs.front().id, *sent.serverMsgId)), 0);
    const MessageReadReceipt receipt = runTask(client->getReadReceipt(alice.token, opened.id, *sent.serverMsgId));
    EXPECT_TRUE(receipt.available);
    // Bob is the only reader besides the sender, so one read is enough to make allRead true.
    EXPECT_EQ(receipt.readCount, 1);
    EXPECT_TRUE(receipt.allRead);
    EXPECT_EQ(runTask(client->unreadTotal(bob.token)), 0);

    const CloudMessageSearch found = runTask(client->searchCloudMessages(bob.token, 50, QStringLiteral("你好")));
    ASSERT_EQ(found.items.size(), 1);
    // Alice is both the sender of the message and bob's peer, so the hit must carry her accid.
    EXPECT_EQ(found.items.front().accid, alice.accid);
}

// A client that lost the answer may send again with the same client id. The second call succeeds
// with the server id of the first, and the list still holds one message.
TEST_F(ConversationRoutesTest, RetriedSendKeepsOneMessage)
{
    const qint64 id = runTask(client->openConversation(alice.token, bob.accid)).id;
    const ChatMessage first = sendText(alice, id, QStringLiteral("same"), QStringLiteral("一"));
    const ChatMessage again = sendText(alice, id, QStringLiteral("same"), QStringLiteral("一"));
    EXPECT_EQ(first.serverMsgId, again.serverMsgId);
    EXPECT_EQ(runTask(client->listMessages(alice.token, id, {}, {}, {})).items.size(), 1);
}

TEST_F(ConversationRoutesTest, PagesReadBackFromTheNewestEnd)
{
    const qint64 id = runTask(client->openConversation(alice.token, bob.accid)).id;
    // The bodies are "0" to "4". Each gets its own client id, p-0 to p-4, or the later sends would
    // count as retries of the first.
    for (int i = 0; i < 5; ++i)
        sendText(alice, id, QStringLiteral("p-%1").arg(i), QString::number(i));
    // A limit of 2 takes the newest two, "3" and "4". Within a page the older message comes first,
    // so back() is "4".
    const MessagesPage newest = runTask(client->listMessages(alice.token, id, {}, {}, 2));
    ASSERT_EQ(newest.items.size(), 2);
    EXPECT_TRUE(newest.hasMore);
    EXPECT_EQ(newest.items.back().body, QStringLiteral("4"));
    // The bound is the id of "3" and is itself left out. Ten are asked for, but only "0", "1" and
    // "2" are older, so the page has three items and hasMore is false.
    const MessagesPage older = runTask(client->listMessages(alice.token, id, newest.items.front().id, {}, 10));
    ASSERT_EQ(older.items.size(), 3);
    EXPECT_FALSE(older.hasMore);
    EXPECT_EQ(older.items.front().body, QStringLiteral("0"));
}

TEST_F(ConversationRoutesTest, AnotherAccountsConversationIsNotFound)
{
    const qint64 id = runTask(client->openConversation(alice.token, bob.accid)).id;
    const SessionInfo carol = signedInAccount(QStringLiteral("carol@example.test"));
    // Carol's token is valid, but the conversation is not hers. She gets the same 404 as for a
    // deleted conversation, so the status does not tell her that the id is in use.
    EXPECT_EQ(convFailureStatus(client->listMessages(carol.token, id, {}, {}, {})), 404);
    SendMessageOptions options;
    options.text = QStringLiteral("x");
    EXPECT_EQ(convFailureStatus(client->sendMessage(carol.token, QStringLiteral("c"), id, QStringLiteral("text"), options)),
              404);
    EXPECT_EQ(convFailureStatus(client->deleteConversation(carol.token, id)), 404);
    // A token the server does not know is a different case, answered with 401.
    EXPECT_EQ(convFailureStatus(client->listConversations(QStringLiteral("not-a-token"))), 401);
}

TEST_F(ConversationRoutesTest, DeletedConversationLeavesTheList)
{
    const qint64 id = runTask(client->openConversation(alice.token, bob.accid)).id;
    runTask(client->deleteConversation(alice.token, id));
    EXPECT_TRUE(runTask(client->listConversations(alice.token)).isEmpty());
    // Deleting is not repeatable: the id is gone for alice after the first call, so the second
    // gets 404.
    EXPECT_EQ(convFailureStatus(client->deleteConversation(alice.token, id)), 404);
}

TEST_F(ConversationRoutesTest, BlockedSenderIsRefused)
{
    // Opened before the block, so that the 403 below can only come from the send.
    const qint64 id = runTask(client->openConversation(alice.token, bob.accid)).id;
    // The accid to block comes first and the blocker's token second: here bob blocks alice.
    runTask(client->blockAdd(alice.accid, bob.token));
    SendMessageOptions options;
    options.text = QStringLiteral("在吗");
    EXPECT_EQ(convFailureStatus(client->sendMessage(alice.token, QStringLiteral("b"), id, QStringLiteral("text"), options)),
              403);
}

TEST_F(ConversationRoutesTest, MalformedInputIsRefused)
{
    // The conversation must exist, so that a refused message body gives 400 for its content and
    // not 404 for its path.
    const qint64 id = runTask(client->openConversation(alice.token, bob.accid)).id;
    const QString messages = QStringLiteral("/api/v1/conversations/%1/messages").arg(id);
    struct Case
    {
        QString path;
        QByteArray body;
        int status;
    };
    // Wrong types, missing fields and unknown kinds give 400. A peer_accid that is a proper string
    // but names no account gives 404 instead, which keeps bad form apart from an absent peer.
    const Case cases[] = {
        {messages, R"({"client_msg_id":"a","kind":"sticker"})", 400},
        {messages, R"({"client_msg_id":"a","kind":"text","text":5})", 400},
        {messages, R"({"kind":"text","text":"hi"})", 400},
        {messages, R"({"client_msg_id":"a","kind":"image"})", 400},
        {messages, R"({"client_msg_id":"a","kind":"card","card":{"type":"team"}})", 400},
        {QStringLiteral("/api/v1/conversations"), R"({"peer_accid":5})", 400},
        {QStringLiteral("/api/v1/conversations"), R"({"peer_accid":"nobody"})", 404},
        {QStringLiteral("/api/v1/conversations/%1/read").arg(id), R"({"last_read_id":"999"})", 400},
    };
    for (const Case &c : cases) {
        // The body is printed on failure, as the loop otherwise would not show which case broke.
        EXPECT_EQ(raw("POST", c.path, c.body, "application/json", alice.token).status, c.status) << c.body.constData();
    }
    // An account cannot open a conversation with itself.
    EXPECT_EQ(convFailureStatus(client->openConversation(alice.token, alice.accid)), 400);
}

TEST_F(ConversationRoutesTest, OnlyAFriendStartsAOneToOneConversation)
{
    // Signed in but not befriended, so carol is a stranger to alice.
    const SessionInfo carol = signedInAccount(QStringLiteral("carol@example.test"));
    // A stranger either way round: refused with the reason the client shows as it is.
    for (const auto &[from, to] : {std::pair{alice, carol}, std::pair{carol, alice}}) {
        try {
            runTask(client->openConversation(from.token, to.accid));
            // Without this line an opening that succeeds would pass unnoticed, since the status
            // checks stand in the catch block.
            ADD_FAILURE() << "a stranger's conversation opened";
        } catch (const CoreException &failure) {
            EXPECT_EQ(failure.status(), 403);
            EXPECT_EQ(presentError(failure), QStringLiteral("请先添加对方为好友"));
        }
        // A refused opening leaves no row behind. Alice's list is empty too, because being bob's
        // friend does not by itself put a conversation on it.
        EXPECT_TRUE(runTask(client->listConversations(from.token)).isEmpty());
    }

    befriend(carol, alice);
    const ConversationSummary opened = runTask(client->openConversation(carol.token, alice.accid));
    EXPECT_GT(opened.id, 0);
    EXPECT_EQ(opened.peer.accid, alice.accid);
}

// A former friend keeps the history to read, not a way to write: the conversation no longer
// opens and nothing more is sent in it, through the product routes as through IM.
TEST_F(ConversationRoutesTest, AFormerFriendsConversationIsReadButNeitherOpenedNorWritten)
{
    const qint64 bobs = runTask(client->openConversation(bob.token, alice.accid)).id;
    sendText(bob, bobs, QStringLiteral("c1"), QStringLiteral("你好"));
    runTask(client->friendDelete(alice.accid, bob.token));

    // Like convFailureStatus, but it keeps the message as well, so the reason can be compared
    // along with the status. The pair {0, empty} means the task went through. The auto parameter
    // lets one lambda take tasks with different result types.
    const auto refusal = [](auto task) -> std::pair<qint64, QString> {
        try {
            runTask(std::move(task));
        } catch (const CoreException &failure) {
            return {failure.status(), failure.message()};
        }
        return {0, QString()};
    };
    const std::pair<qint64, QString> notFriends{403, QStringLiteral("请先添加对方为好友")};
    // Only bob removed the friendship, yet both directions are refused.
    EXPECT_EQ(refusal(client->openConversation(bob.token, alice.accid)), notFriends);
    EXPECT_EQ(refusal(client->openConversation(alice.token, bob.accid)), notFriends);
    SendMessageOptions options;
    options.text = QStringLiteral("还在吗");
    EXPECT_EQ(refusal(client->sendMessage(bob.token, QStringLiteral("c2"), bobs, QStringLiteral("text"), options)),
              notFriends);

    // What was said stays readable on both sides.
    const QList<ConversationSummary> listed = runTask(client->listConversations(alice.token));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.front().lastBody.value_or(QString()), QStringLiteral("你好"));
    EXPECT_EQ(runTask(client->listMessages(alice.token, listed.front().id, {}, {}, {})).items.size(), 1);
    // Still one message: the refused "c2" was not stored.
    EXPECT_EQ(runTask(client->listMessages(bob.token, bobs, {}, {}, {})).items.size(), 1);

    // Friends again, both doors open again.
    befriend(alice, bob);
    // Alice gets back the row she had before, with the same id, and not a fresh conversation.
    EXPECT_EQ(runTask(client->openConversation(alice.token, bob.accid)).id, listed.front().id);
    // The client id is the one refused earlier; it can be sent again once the two are friends.
    EXPECT_EQ(refusal(client->sendMessage(bob.token, QStringLiteral("c2"), bobs, QStringLiteral("text"), options)).first,
              0);
}

} // namespace
} // namespace orvane::test
