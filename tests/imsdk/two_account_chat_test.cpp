/*
 * Follows messages from one client's send through the service to the peer's receive event and into
 * the conversation lists. Each client has a cloud table, answered by the service, and a local one,
 * filled by sync; both share one interface, so the same helper reads either. The tests compare the
 * two after a send, while a sync is held back, and after deleting from one of them. A conversation
 * id depends on whose side it is seen from, so the two parties name the same chat with the
 * accounts swapped.
 */
#include "imsdk_fixture.h"

#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk/nim_message_creator.h"
#include "imsdk/nim_message_service.h"
#include "imsdk_client/nim_script.h"
#include "imsdk_service/service_messages.h"
#include "run_task.h"

#include <QSignalSpy>

namespace orvane::test {
namespace {

using TwoAccountChat = ImSdkTest;

// Reads one page from the start, at most 100 rows. A failed call is recorded and gives an empty
// list, so the size checks of the callers fail as well.
QList<NimConversation> conversationsOf(NimConversationService &service)
{
    const auto page = runTask(service.getConversationList(0, 100));
    EXPECT_TRUE(page.ok()) << page.code;
    return page.data ? page.data->conversationList : QList<NimConversation>();
}

TEST_P(TwoAccountChat, TextReachesThePeerAndBothConversationListsWithTheirUnreadCounts)
{
    ClientNimSdk &alice = signedIn(QStringLiteral("ov1"));
    ClientNimSdk &bob = signedIn(QStringLiteral("ov2"));
    QList<NimMessage> bobGot;
    QList<NimMessage> aliceGot;
    QObject::connect(&bob.messageService(), &NimMessageService::messagesReceived,
                     [&](const QList<NimMessage> &m) { bobGot += m; });
    QObject::connect(&alice.messageService(), &NimMessageService::messagesReceived,
                     [&](const QList<NimMessage> &m) { aliceGot += m; });

    const auto created = runTask(alice.messageCreator().createTextMessage(QStringLiteral("你好")));
    ASSERT_TRUE(created.ok());
    const auto sent = runTask(alice.messageService().sendMessage(*created.data, conversationOf("ov1", "ov2")));
    ASSERT_TRUE(sent.ok()) << sent.code;
    const NimMessage &mine = sent.data->message;
    // The client id given when the message was created must survive sending, as it ties the answer
    // to the local message; the server id exists only once the service has accepted it.
    EXPECT_EQ(mine.messageClientId, created.data->messageClientId);
    EXPECT_FALSE(mine.messageServerId.isEmpty());
    // The clock counts microseconds and messages carry milliseconds, so 1,500,000 becomes 1500.
    // Equality holds because the clock does not move between the send and this check.
    EXPECT_EQ(mine.createTime, time.nowMicros() / 1000);
    EXPECT_TRUE(mine.isSelf);

    ASSERT_TRUE(spinUntil([&] { return bobGot.size() == 1; }));
    // Refers into bobGot, so it is good only until another message is appended.
    const NimMessage &theirs = bobGot.first();
    EXPECT_EQ(theirs.text, QStringLiteral("你好"));
    EXPECT_EQ(theirs.conversationId, conversationOf("ov2", "ov1"));
    EXPECT_EQ(theirs.messageServerId, mine.messageServerId);
    EXPECT_EQ(theirs.senderId, QStringLiteral("ov1"));
    EXPECT_FALSE(theirs.isSelf);
    // Absence cannot be waited for, so pending work is run out first; a stray event to the sender
    // would have arrived by then.
    settle();
    EXPECT_TRUE(aliceGot.isEmpty()) << "the sending client gets its answer, not a receive event";

    // Covers four lists: the sender's two must show no unread message, the peer's two must show
    // one, and all four must carry the sent text as their last message.
    for (auto [client, id, unread] : {std::tuple{&alice, conversationOf("ov1", "ov2"), 0},
                                      std::tuple{&bob, conversationOf("ov2", "ov1"), 1}}) {
        for (NimConversationService *table : {&client->conversationService(), &client->localConversationService()}) {
            const auto rows = conversationsOf(*table);
            ASSERT_EQ(rows.size(), 1);
            EXPECT_EQ(rows.first().conversationId, id);
            EXPECT_EQ(rows.first().unreadCount, unread) << id.toStdString();
            ASSERT_TRUE(rows.first().lastMessage.has_value());
            EXPECT_EQ(rows.first().lastMessage->text, QStringLiteral("你好"));
        }
    }
    // The conversation is named after the other party, so Bob's row carries ov1's name.
    EXPECT_EQ(conversationsOf(bob.conversationService()).first().name, QStringLiteral("name-ov1"));
}

TEST_P(TwoAccountChat, LocalDatabaseAnswersWithTheServiceDataOnlyAfterSync)
{
    ClientNimSdk &alice = signedIn(QStringLiteral("ov1"));
    ASSERT_TRUE(runTask(alice.messageService().sendMessage(textMessage(QStringLiteral("早")), conversationOf("ov1", "ov2")))
                    .ok());
    // ov3 writes too, the service acting for an account with no client online
    ASSERT_TRUE(service->messages().send(QStringLiteral("ov3"), {}, conversationOf("ov3", "ov2"),
                                         textMessage(QStringLiteral("在吗"))).ok());

    // Bob signs in step by step, since the delayed answer must be scripted after the client exists
    // and before login starts the sync.
    ClientNimSdk &bob = newClient();
    ASSERT_TRUE(runTask(bob.initialize(testInitOptions())).ok());
    // Holds the sync answer back for 50 ms of manual time, which keeps the state between login and
    // sync open for the checks below.
    bob.script().add(NimOp::DataSync, NimScriptedAnswer::delayed(std::chrono::milliseconds(50)));
    QSignalSpy synced(&bob.localConversationService(), &NimConversationService::syncFinished);
    ASSERT_TRUE(runTask(bob.loginService().login(QStringLiteral("ov2"), tokenOf("ov2"), {})).ok());

    EXPECT_TRUE(conversationsOf(bob.localConversationService()).isEmpty());
    NimMessageListOption local;
    local.conversationId = conversationOf("ov2", "ov1");
    // Keeps the query to the local database; without it the service could supply the message
    // before the sync has.
    local.onlyLocal = true;
    EXPECT_TRUE(runTask(bob.messageService().getMessageList(local)).data->isEmpty());
    EXPECT_EQ(conversationsOf(bob.conversationService()).size(), 2) << "the cloud answers at once";

    time.advance(std::chrono::milliseconds(50));
    ASSERT_TRUE(spinUntil([&] { return synced.count() == 1; }));
    const auto rows = conversationsOf(bob.localConversationService());
    ASSERT_EQ(rows.size(), 2);
    // ov1 and ov3 each wrote once, so each of the two rows has one unread message.
    for (const NimConversation &row : rows)
        EXPECT_EQ(row.unreadCount, 1);
    // The same local query as before the sync now finds the message, so the sync itself brought it
    // in.
    const auto history = runTask(bob.messageService().getMessageList(local));
    ASSERT_EQ(history.data->size(), 1);
    EXPECT_EQ(history.data->first().text, QStringLiteral("早"));
}

TEST_P(TwoAccountChat, LocalAndCloudTablesAreKeptApart)
{
    ClientNimSdk &alice = signedIn(QStringLiteral("ov1"));
    const QString id = conversationOf("ov1", "ov2");
    ASSERT_TRUE(runTask(alice.messageService().sendMessage(textMessage(QStringLiteral("x")), id)).ok());

    // Deleting the local row must not touch the cloud one, which is still found afterwards.
    ASSERT_TRUE(runTask(alice.localConversationService().deleteConversation(id, false)).ok());
    EXPECT_EQ(runTask(alice.localConversationService().getConversation(id)).code, nimcode::kConversationNotFound);
    EXPECT_TRUE(runTask(alice.conversationService().getConversation(id)).ok());

    // The local row is created again so that the reverse can be tested: after the cloud row is
    // deleted, the last check needs a local row to find.
    ASSERT_TRUE(runTask(alice.localConversationService().createConversation(id)).ok());
    ASSERT_TRUE(runTask(alice.conversationService().deleteConversation(id, false)).ok());
    EXPECT_EQ(runTask(alice.conversationService().getConversation(id)).code, nimcode::kConversationNotFound);
    EXPECT_TRUE(runTask(alice.localConversationService().getConversation(id)).ok());
}

ORVANE_IMSDK_TRANSPORTS(TwoAccountChat);

} // namespace
} // namespace orvane::test
