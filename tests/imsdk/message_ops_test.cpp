/*
 * Checks what can be done with messages once they are sent: recalling, deleting, editing, querying
 * and clearing them. The tests mostly let alice (ov1) act and look at the result from bob (ov2) or
 * from her second device, in the cloud answer, in the local database or in both. Answers to calls
 * are checked at once, while effects on another client arrive as pushes and are waited for with
 * spinUntil. Conversation ids depend on the owner, so each side queries under its own id.
 */
#include "imsdk_fixture.h"

#include "imsdk/nim_conversation.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_message_service.h"
#include "imsdk_service/service_teams.h"
#include "imsdk_client/client_local_db.h"
#include "run_task.h"

namespace orvane::test {
namespace {

using MessageOps = ImSdkTest;

// The team counterpart of conversationOf: each member has an own id for the same team, beginning
// with the member's account.
QString teamConversationOf(const QString &owner, const QString &teamId)
{
    return joinNimConversationId(owner, NimConversationType::Team, teamId);
}

// Returns the message from the answer, which carries the server id and the create time that the
// tests use later. A failed send is reported and gives an empty message, so the calling test runs
// on.
NimMessage sentBy(ClientNimSdk &sdk, const QString &conversationId, const QString &text)
{
    const auto sent = runTask(sdk.messageService().sendMessage(textMessage(text), conversationId));
    EXPECT_TRUE(sent.ok()) << sent.code;
    return sent.data ? sent.data->message : NimMessage();
}

// One row of the recall table. Alice sends the message in every row; the recall comes from alice
// if revokerIsSender is set and from bob otherwise.
struct RevokeCase
{
    // Serves as trace label and as text of the message.
    const char *name;
    bool team;
    bool revokerIsSender;
    // Bob's role in team t1; the one-to-one rows leave it false.
    bool revokerIsManager;
    // Age of the message at the moment of the recall, reached by advancing the manual time.
    int waitSeconds;
    // The code the recall must answer; 200 also makes the test look for the notice and the removed
    // local copy.
    int expected;
};

TEST_P(MessageOps, RevokeFollowsTheServiceRules)
{
    // The first two rows pin the edge of the time limit: at 120 seconds the recall still works, at
    // 121 it is refused with 107314. Each kind of refusal has a code of its own.
    const RevokeCase cases[] = {
        {"own one-to-one within 2 minutes", false, true, false, 120, 200},
        {"own one-to-one after 2 minutes", false, true, false, 121, 107314},
        {"another's one-to-one", false, false, false, 0, 107315},
        {"another's in a team, ordinary member", true, false, false, 0, 107303},
        {"another's in a team, manager within 2 minutes", true, false, true, 60, 200},
        // Staff recall another member's message at any age.
        {"another's in a team, manager a week later", true, false, true, 7 * 24 * 3600, 200},
    };
    NimTeam team;
    team.teamId = QStringLiteral("t1");
    team.name = QStringLiteral("周末");
    // Ov3 owns the team, so neither alice nor bob has an owner's rights and bob's manager flag
    // alone separates the team rows of equal standing.
    team.ownerAccountId = QStringLiteral("ov3");
    service->teams().create(team, {"ov1", "ov2"});
    ClientNimSdk &alice = signedIn("ov1");
    ClientNimSdk &bob = signedIn("ov2");
    for (const RevokeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Set again in each pass because the team outlives the pass: bob is an ordinary member in
        // the fourth row and a manager in the fifth and sixth.
        service->teams().setManager("t1", "ov3", "ov2", c.revokerIsManager);
        const NimMessage sent = sentBy(alice, c.team ? teamConversationOf("ov1", "t1") : conversationOf("ov1", "ov2"),
                                       QString::fromUtf8(c.name));
        QList<NimMessageRevokeNotification> notices;
        // Listens on the side that does not recall: bob when alice takes back her own message,
        // alice when bob recalls it.
        auto watch = QObject::connect(&(c.revokerIsSender ? bob : alice).messageService(),
                                      &NimMessageService::revokeNotifications,
                                      [&](const QList<NimMessageRevokeNotification> &n) { notices += n; });
        // The message was sent at the current manual time, so this makes its age exactly
        // waitSeconds.
        time.advance(std::chrono::seconds(c.waitSeconds));
        NimMessage target = sent;
        // Bob recalls from his own stored copy, not from the answer alice got, so the push must
        // have reached his database first.
        if (!c.revokerIsSender) {
            ASSERT_TRUE(spinUntil([&] { return bob.localDatabase("ov2").findByClientId(sent.messageClientId).has_value(); }));
            target = *bob.localDatabase("ov2").findByClientId(sent.messageClientId);
        }
        ClientNimSdk &revoker = c.revokerIsSender ? alice : bob;
        EXPECT_EQ(runTask(revoker.messageService().revokeMessage(target)).code, c.expected);
        if (c.expected == 200) {
            ASSERT_TRUE(spinUntil([&] { return notices.size() == 1; }));
            EXPECT_EQ(notices.first().messageRefer.messageServerId, sent.messageServerId);
            // The message leaves alice's local database whoever recalled it.
            EXPECT_FALSE(alice.localDatabase("ov1").findByClientId(sent.messageClientId).has_value());
        }
        // The handler writes to notices, which ends with this pass, so it must not stay connected
        // into the next one.
        QObject::disconnect(watch);
    }
}

TEST_P(MessageOps, RevokedLastMessageShowsAsRevokedInTheConversation)
{
    ClientNimSdk &alice = signedIn("ov1");
    ClientNimSdk &bob = signedIn("ov2");
    const NimMessage sent = sentBy(alice, conversationOf("ov1", "ov2"), "oops");
    ASSERT_TRUE(runTask(alice.messageService().revokeMessage(sent)).ok());
    // The cloud is right for both accounts as soon as the recall has answered, so no wait is
    // needed here.
    for (auto [sdk, id] : {std::pair{&alice, conversationOf("ov1", "ov2")}, std::pair{&bob, conversationOf("ov2", "ov1")}}) {
        const auto cloud = runTask(sdk->conversationService().getConversation(id));
        ASSERT_TRUE(cloud.ok());
        EXPECT_EQ(cloud.data->lastMessage->lastMessageState, NimLastMessageState::Revoked);
    }
    // Bob's local conversation changes when the push arrives, which can be later than the answer
    // to alice.
    ASSERT_TRUE(spinUntil([&] {
        const auto local = bob.localDatabase("ov2").conversation(conversationOf("ov2", "ov1"));
        return local && local->lastMessage->lastMessageState == NimLastMessageState::Revoked;
    }));
}

TEST_P(MessageOps, AMessageThatNeverReachedTheServiceIsDeletedLocallyOnly)
{
    ClientNimSdk &alice = signedIn("ov1");
    const QString toGhost = conversationOf("ov1", "ghost");
    NimMessage draft = textMessage("lost");
    // A client id chosen beforehand lets the test find the message again, although the send
    // answers with a failure.
    draft.messageClientId = QStringLiteral("c-lost");
    // No account "ghost" exists, so the service refuses the message; the client still keeps it,
    // marked as Failed.
    EXPECT_EQ(runTask(alice.messageService().sendMessage(draft, toGhost)).code, nimcode::kNotFound);
    const auto failed = runTask(alice.messageService().getMessageListByIds({"c-lost"}));
    ASSERT_EQ(failed.data->size(), 1);
    const NimMessage kept = failed.data->first();
    EXPECT_EQ(kept.sendingState, NimMessageSendingState::Failed);

    // The last argument picks the kind of delete. False asks for a cloud delete, which is refused
    // with 107335 as the service has no such message; true removes the local copy.
    EXPECT_EQ(runTask(alice.messageService().deleteMessage(kept, std::nullopt, false)).code, 107335);
    EXPECT_TRUE(runTask(alice.messageService().deleteMessage(kept, std::nullopt, true)).ok());
    EXPECT_TRUE(runTask(alice.messageService().getMessageListByIds({"c-lost"})).data->isEmpty());
    // Deleting is not repeatable: the second time the message is gone and the answer is kNotFound.
    EXPECT_EQ(runTask(alice.messageService().deleteMessage(kept, std::nullopt, true)).code, nimcode::kNotFound);
}

TEST_P(MessageOps, ACloudDeleteHidesTheMessageForThisAccountOnly)
{
    ClientNimSdk &alice = signedIn("ov1");
    ClientNimSdk &bob = signedIn("ov2");
    const NimMessage sent = sentBy(alice, conversationOf("ov1", "ov2"), "bye");
    ASSERT_TRUE(runTask(alice.messageService().deleteMessage(sent, std::nullopt, false)).ok());
    NimMessageListOption history;
    history.conversationId = conversationOf("ov1", "ov2");
    EXPECT_TRUE(runTask(alice.messageService().getMessageList(history)).data->isEmpty());
    // The same chat seen from bob's side, where the message must still be present.
    history.conversationId = conversationOf("ov2", "ov1");
    EXPECT_EQ(runTask(bob.messageService().getMessageList(history)).data->size(), 1);
}

TEST_P(MessageOps, AModifiedTextReachesThePeer)
{
    // Edits are the team owner's: alice owns the team.
    NimTeam team;
    team.teamId = QStringLiteral("t1");
    team.name = QStringLiteral("周末");
    team.ownerAccountId = QStringLiteral("ov1");
    service->teams().create(team, {"ov2"});
    ClientNimSdk &alice = signedIn("ov1");
    ClientNimSdk &bob = signedIn("ov2");
    QList<NimMessage> modified;
    QObject::connect(&bob.messageService(), &NimMessageService::messagesModified,
                     [&](const QList<NimMessage> &m) { modified += m; });
    const NimMessage sent = sentBy(alice, teamConversationOf("ov1", "t1"), "helo");
    NimModifyMessageParams params;
    params.text = QStringLiteral("hello");
    const auto answer = runTask(alice.messageService().modifyMessage(sent, params));
    ASSERT_TRUE(answer.ok());
    // There are two results to check: the status of the call, and the errorCode inside its data
    // for the edit itself.
    EXPECT_EQ(answer.data->errorCode, 200);
    EXPECT_EQ(answer.data->message->text, QStringLiteral("hello"));
    ASSERT_TRUE(spinUntil([&] { return modified.size() == 1; }));
    EXPECT_EQ(modified.first().text, QStringLiteral("hello"));
    // Bob gets the message under his own id for the team, not under the one alice sent it to.
    EXPECT_EQ(modified.first().conversationId, teamConversationOf("ov2", "t1"));

    // No wait is needed: the edit was pushed after the message itself, and that edit has already
    // arrived.
    const auto received = *bob.localDatabase("ov2").findByClientId(sent.messageClientId);
    // Bob is an ordinary member, and being in the team does not entitle him to edit.
    EXPECT_EQ(runTask(bob.messageService().modifyMessage(received, params)).code, nimcode::kForbidden);
    // One to one nobody edits, not even the sender.
    const NimMessage direct = sentBy(alice, conversationOf("ov1", "ov2"), "私信");
    EXPECT_EQ(runTask(alice.messageService().modifyMessage(direct, params)).code, nimcode::kForbidden);
}

TEST_P(MessageOps, HistoryQueriesByTimeLimitAndDirection)
{
    ClientNimSdk &alice = signedIn("ov1");
    ClientNimSdk &bob = signedIn("ov2");
    QList<qint64> times;
    for (int i = 1; i <= 5; ++i) {
        // A second between the messages gives them distinct create times, which serve as cut
        // points below.
        time.advance(std::chrono::seconds(1));
        times.append(sentBy(alice, conversationOf("ov1", "ov2"), QString::number(i)).createTime);
    }
    // A failed query turns into an empty list, so the comparison fails with a readable difference.
    auto texts = [](const NimResult<QList<NimMessage>> &page) {
        QStringList out;
        for (const NimMessage &m : page.data.value_or(QList<NimMessage>()))
            out.append(m.text.value_or(QString()));
        return out;
    };
    NimMessageListOption newest;
    newest.conversationId = conversationOf("ov2", "ov1");
    // Just before the third message, so "1" and "2" remain. The limit of 5 does not cut anything,
    // and the default direction gives the newest first.
    newest.endTime = times[2] - 1;
    newest.limit = 5;
    EXPECT_EQ(texts(runTask(bob.messageService().getMessageList(newest))), (QStringList{"2", "1"}));
    // An end time of 0 sets no upper bound, so the limit of 2 now picks the two newest.
    newest.endTime = 0;
    newest.limit = 2;
    EXPECT_EQ(texts(runTask(bob.messageService().getMessageList(newest))), (QStringList{"5", "4"}));
    NimMessageListOption oldest = newest;
    oldest.direction = NimQueryDirection::Ascending;
    // The begin time is inclusive: it equals the time of "2", and "2" is in the result.
    oldest.beginTime = times[1];
    oldest.limit = 10;
    EXPECT_EQ(texts(runTask(bob.messageService().getMessageList(oldest))), (QStringList{"2", "3", "4", "5"}));
    // The same query against bob's local database must give the same page as the cloud.
    oldest.onlyLocal = true;
    EXPECT_EQ(texts(runTask(bob.messageService().getMessageList(oldest))), (QStringList{"2", "3", "4", "5"}));
    // A limit of 0 is an error and does not mean unlimited.
    oldest.limit = 0;
    EXPECT_EQ(runTask(bob.messageService().getMessageList(oldest)).code, nimcode::kParameterInvalid);
}

TEST_P(MessageOps, ClearingHistoryWithRoamingClearsTheCloudCopyForThisAccount)
{
    ClientNimSdk &alice = signedIn("ov1");
    // A second device of the same account, there to show that the clear spreads beyond the client
    // that asked for it.
    ClientNimSdk &alicePhone = signedIn("ov1", ClientDevice{NimLoginClientType::Android, "Android 14"});
    int clearedOnPhone = 0;
    QObject::connect(&alicePhone.messageService(), &NimMessageService::historyCleared, [&] { ++clearedOnPhone; });
    sentBy(alice, conversationOf("ov1", "ov2"), "a");
    time.advance(std::chrono::seconds(1)); // the clear comes later than the last message
    NimClearHistoryOption clear;
    clear.conversationId = conversationOf("ov1", "ov2");
    // With both flags set the clear must show in the cloud copy, which alice queries below, and on
    // her phone.
    clear.deleteRoam = true;
    clear.onlineSync = true;
    ASSERT_TRUE(runTask(alice.messageService().clearHistoryMessage(clear)).ok());
    NimMessageListOption history;
    history.conversationId = clear.conversationId;
    EXPECT_TRUE(runTask(alice.messageService().getMessageList(history)).data->isEmpty());
    ASSERT_TRUE(spinUntil([&] { return clearedOnPhone == 1; }));
    // Asks for the phone's own database, so an empty list shows that the phone cleared its copy
    // and not merely that the cloud is empty.
    history.onlyLocal = true;
    EXPECT_TRUE(runTask(alicePhone.messageService().getMessageList(history)).data->isEmpty());

    // The peer answers within the same millisecond as the clear: the answer is not cleared.
    ClientNimSdk &bob = signedIn("ov2");
    sentBy(bob, conversationOf("ov2", "ov1"), "right after");
    // Back to the cloud: bob's answer is there once his send has returned, while its push may not
    // have reached alice's local database yet.
    history.onlyLocal = false;
    const auto after = runTask(alice.messageService().getMessageList(history));
    ASSERT_TRUE(after.ok());
    ASSERT_EQ(after.data->size(), 1);
    EXPECT_EQ(after.data->first().text, QStringLiteral("right after"));
}

ORVANE_IMSDK_TRANSPORTS(MessageOps);

} // namespace
} // namespace orvane::test
