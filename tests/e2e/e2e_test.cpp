/*
 * Checks the development server through both of its faces, the product API and the IM service,
 * using real clients for each. Each test registers its own accounts and passes their tokens
 * explicitly, so one API client can act for several users. Requests are run to their end one after
 * another with runTask; a message pushed to an IM client arrives on its own and needs the event
 * loop to spin. The tests that need a database file set its path in the options before they start
 * the server, which is the order that makes it take effect.
 */
#include "core/transport/core_exception.h"
#include "core/transport/core_failures.h"
#include "e2e_fixture.h"

#include "core/records/team_profile.h"
#include "imsdk/nim_conversation_id_util.h"
#include "imsdk/nim_login_service.h"
#include "imsdk/nim_message_creator.h"
#include "imsdk/nim_message_service.h"
#include "run_task.h"

#include <QStringList>
#include <exception>

namespace orvane::test {
namespace {

// Reads a single page of up to 100 friends and follows no further page, which is plenty for
// accounts with one friend each. The accids keep the order of the answer.
QStringList friendAccids(IoCoreClient &api, const SessionInfo &session)
{
    QStringList accids;
    for (const FriendInfo &info : runTask(api.friendsList(session.token, 100, {}, {})).items)
        accids.append(info.accid);
    return accids;
}

// Keeps the page's order, so comparing the result with a list checks the sequence of the messages
// as well as their text.
QStringList bodiesOf(const MessagesPage &page)
{
    QStringList bodies;
    for (const ChatMessage &message : page.items)
        bodies.append(message.body);
    return bodies;
}

// Sends a text from the signed-in IM side to the peer; answers the acknowledged message.
NimMessage sendImText(ImClient &im, const QString &peerAccid, const QString &text)
{
    // Sending takes three steps: the conversation id for the peer, the message object, then the
    // send itself. Each answer is checked with a non-fatal EXPECT and replaced by an empty value
    // if it has no data, so the helper always runs through to its return.
    const auto conversation = runTask(im.sdk->conversationIdUtil().p2pConversationId(peerAccid));
    EXPECT_TRUE(conversation.ok());
    const auto created = runTask(im.sdk->messageCreator().createTextMessage(text));
    EXPECT_TRUE(created.ok());
    const auto sent = runTask(im.sdk->messageService().sendMessage(created.data.value_or(NimMessage()),
                                                                  conversation.data.value_or(QString())));
    EXPECT_TRUE(sent.ok()) << sent.code << " " << sent.desc.value_or(QString()).toStdString();
    // A send without data answers an empty message, so a caller that needs the server id has to
    // check it first, as the read receipt test does.
    return sent.data ? sent.data->message : NimMessage();
}

TEST_F(EndToEndTest, RegistersWithTheLoggedCodeAndSignsInToBothServices)
{
    const SessionInfo registered = registerAccount(QStringLiteral("new@example.test"));
    ASSERT_FALSE(registered.token.isEmpty());
    // From here on the test uses the session of this sign-in, since signing in can replace the one
    // from the registration.
    const SessionInfo session = signIn(QStringLiteral("new@example.test"));
    EXPECT_EQ(session.accid, registered.accid);
    EXPECT_EQ(runTask(client->getProfile(session.token)).accid, registered.accid);
    const auto im = signInIm(session);
    // Both services must know the user by the same accid, as friends and messages are matched on
    // it.
    EXPECT_EQ(im->sdk->loginService().loginUser(), session.accid);
}

TEST_F(EndToEndTest, AcceptedFriendRequestMakesBothSidesFriends)
{
    const SessionInfo alice = registerAccount(QStringLiteral("alice@example.test"));
    const SessionInfo bob = registerAccount(QStringLiteral("bob@example.test"));
    const FriendRequestItem sent = runTask(client->friendRequestCreate(alice.token, QStringLiteral("我是爱丽丝"), bob.accid));
    // The request is read back from Bob's side, so the id he accepts is known to be the one
    // Alice's call created.
    const FriendRequestsPage inbox = runTask(client->friendRequestsList(bob.token, QStringLiteral("in"), 50, QStringLiteral("pending")));
    ASSERT_EQ(inbox.items.size(), 1);
    EXPECT_EQ(inbox.items.front().id, sent.id);
    runTask(client->friendRequestAccept(bob.token, sent.id));
    // One acceptance by the receiver has to show in both lists, so each side is asked with its own
    // token.
    EXPECT_EQ(friendAccids(*client, alice), QStringList{bob.accid});
    EXPECT_EQ(friendAccids(*client, bob), QStringList{alice.accid});
}

TEST_F(EndToEndTest, TextReachesThePeerThroughTheImServiceAndTheReadReceiptComesBack)
{
    const SessionInfo alice = registerAccount(QStringLiteral("alice@example.test"));
    const SessionInfo bob = registerAccount(QStringLiteral("bob@example.test"));
    befriend(alice, bob);
    // Opened before anything is sent, because the product API calls for Alice further down need
    // this conversation's id.
    const ConversationSummary alices = runTask(client->openConversation(alice.token, bob.accid));
    const auto aliceIm = signInIm(alice);
    const auto bobIm = signInIm(bob);

    const NimMessage sent = sendImText(*aliceIm, bob.accid, QStringLiteral("你好，鲍勃"));
    ASSERT_FALSE(sent.messageServerId.isEmpty());
    // The message is pushed to Bob's client, so the loop must turn until it arrives. The assertion
    // also guards the front() calls that follow.
    ASSERT_TRUE(spinUntil([&] { return !bobIm->received.isEmpty(); }));
    EXPECT_EQ(bobIm->received.front().messageServerId, sent.messageServerId);
    EXPECT_EQ(bobIm->received.front().text, QStringLiteral("你好，鲍勃"));
    EXPECT_EQ(bobIm->received.front().senderId, alice.accid);

    // The product API reads the same store.
    EXPECT_EQ(bodiesOf(runTask(client->listMessages(alice.token, alices.id, {}, {}, 20))),
              QStringList{QStringLiteral("你好，鲍勃")});
    // Read once before Bob marks the message and once after: the change from false to true shows
    // that his markRead caused it. The message id comes from the IM service and is understood by
    // the product API.
    EXPECT_FALSE(runTask(client->getReadReceipt(alice.token, alices.id, sent.messageServerId)).allRead);
    // Bob never opened this chat; it is in his list because of Alice's message, and that entry
    // supplies the id he marks as read.
    const QList<ConversationSummary> bobs = runTask(client->listConversations(bob.token));
    ASSERT_EQ(bobs.size(), 1);
    EXPECT_EQ(bobs.front().peer.accid, alice.accid);
    runTask(client->markRead(bob.token, bobs.front().id, sent.messageServerId));
    EXPECT_TRUE(runTask(client->getReadReceipt(alice.token, alices.id, sent.messageServerId)).allRead);
}

// The receiver opens the chat the sender started (from the friend list, say): the server
// answers the conversation that the message made.
TEST_F(EndToEndTest, OpeningAConversationThePeerStartedAnswersIt)
{
    const SessionInfo alice = registerAccount(QStringLiteral("alice@example.test"));
    const SessionInfo bob = registerAccount(QStringLiteral("bob@example.test"));
    befriend(alice, bob);
    const ConversationSummary alices = runTask(client->openConversation(alice.token, bob.accid));
    SendMessageOptions text;
    text.text = QStringLiteral("在吗");
    runTask(client->sendMessage(alice.token, QStringLiteral("c-1"), alices.id, QStringLiteral("text"), text));
    const QList<ConversationSummary> listed = runTask(client->listConversations(bob.token));
    ASSERT_EQ(listed.size(), 1);
    // Opening must answer the entry already listed for Bob, so the ids are compared; a second
    // conversation for the same pair would have another id.
    EXPECT_EQ(runTask(client->openConversation(bob.token, alice.accid)).id, listed.front().id);
}

TEST_F(EndToEndTest, SigningInElsewhereReplacesTheFirstSession)
{
    const SessionInfo first = registerAccount(QStringLiteral("kick@example.test"));
    // A second client stands for the other place. It is passed to signIn so that the new session
    // is made through it.
    IoCoreClient elsewhere(server->apiBase(), time);
    const SessionInfo second = signIn(QStringLiteral("kick@example.test"), QStringLiteral("Passw0rd!"), &elsewhere);
    try {
        // This call has to throw. The line after it is reached only if the old token still works,
        // and the code is compared so that some other refusal does not count as a replacement.
        runTask(client->getProfile(first.token));
        ADD_FAILURE() << "the replaced session still works";
    } catch (const CoreException &failure) {
        EXPECT_EQ(failure.code(), Json("SESSION_REPLACED"));
    }
    // The refusal must hit only the old token: the new one works and belongs to the same account.
    EXPECT_EQ(runTask(elsewhere.getProfile(second.token)).accid, first.accid);
}

TEST_F(EndToEndTest, RestartOnTheSameFileKeepsFriendsAndHistory)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    options.databasePath = folder.filePath(QStringLiteral("state.sqlite"));
    // The ports are fixed before the first start so that the second start comes up at the same
    // address.
    useFixedPorts();
    startServer();
    const SessionInfo alice = registerAccount(QStringLiteral("alice@example.test"));
    const SessionInfo bob = registerAccount(QStringLiteral("bob@example.test"));
    befriend(alice, bob);
    {
        // The inner scope ends Alice's IM client before the server is started again.
        const auto aliceIm = signInIm(alice);
        sendImText(*aliceIm, bob.accid, QStringLiteral("第一条"));
        sendImText(*aliceIm, bob.accid, QStringLiteral("第二条"));
    }

    // Starts the server a second time with the same options, so friends and messages can now come
    // only from the file. The port check makes sure the address is unchanged.
    startServer();
    ASSERT_EQ(server->apiPort(), options.apiPort);
    // The tokens were issued before the restart, so these calls also show that sessions are kept
    // in the file.
    EXPECT_EQ(friendAccids(*client, alice), QStringList{bob.accid});
    EXPECT_EQ(friendAccids(*client, bob), QStringList{alice.accid});
    const QList<ConversationSummary> bobs = runTask(client->listConversations(bob.token));
    ASSERT_EQ(bobs.size(), 1);
    // The history has to come back oldest first, and neither message may be lost or doubled.
    EXPECT_EQ(bodiesOf(runTask(client->listMessages(bob.token, bobs.front().id, {}, {}, 20))),
              (QStringList{QStringLiteral("第一条"), QStringLiteral("第二条")}));
    // The IM side signs in again with the token it had before.
    const auto bobIm = signInIm(bob);
    EXPECT_EQ(bobIm->sdk->loginService().loginUser(), bob.accid);
}

// On a file the product tables and the IM store share one connection, so opening a chat must
// not begin a second transaction inside the first.
TEST_F(EndToEndTest, OpensAConversationOnAFileBackedServer)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    options.databasePath = folder.filePath(QStringLiteral("state.sqlite"));
    // No fixed ports are needed here, as the server is not started again on this file.
    startServer();
    const SessionInfo alice = registerAccount(QStringLiteral("alice@example.test"));
    const SessionInfo bob = registerAccount(QStringLiteral("bob@example.test"));
    befriend(alice, bob);
    EXPECT_EQ(runTask(client->openConversation(alice.token, bob.accid)).peer.accid, bob.accid);
    // A team write touches the product tables and the IM store in one request as well.
    const TeamProfile team = runTask(client->createTeam(alice.token, QStringLiteral("周末"), {bob.accid}));
    EXPECT_FALSE(team.teamId.isEmpty());
}

TEST_F(EndToEndTest, WrongPasswordIsPresentedWithTheSignInFailureText)
{
    registerAccount(QStringLiteral("who@example.test"));
    // The exception is kept as a pointer because presentError takes any failure in that form. It
    // stays null if the sign-in does not throw, which the assertion catches before the text is
    // compared.
    std::exception_ptr failure;
    try {
        signIn(QStringLiteral("who@example.test"), QStringLiteral("Wrong1!x"));
    } catch (...) {
        failure = std::current_exception();
    }
    ASSERT_TRUE(failure);
    // Compares the text shown to the user, not the server's code, so the whole way from the
    // refusal to its wording is covered.
    EXPECT_EQ(presentError(failure), QStringLiteral("邮箱或密码不正确"));
}

} // namespace
} // namespace orvane::test
