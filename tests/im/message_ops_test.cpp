/*
 * Runs the message operations against the test service and this client's SDK, from finding a
 * message to recalling, revoking, deleting, forwarding, editing and transcribing it. A typical
 * test puts a message in place, turns it into a ChatMessage as the chat page would, calls an
 * operation and compares the outcome, then looks at the local database, the service or the log for
 * the effect. Answers queued on sdk.script() produce refusals and thrown failures, and its call
 * counts show whether a request was made. The last test leaves the fixture and uses an SDK from
 * the factory.
 */
#include "message_ops_fixture.h"

#include "core/transport/core_exception.h"
#include "im/send/direct_send.h"
#include "imsdk_client/nim_sdk_factory.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk/nim_codes.h"
#include "imsdk/nim_failure.h"
#include "imsdk/nim_message_service.h"
#include "imsdk_client/nim_script.h"
#include "imsdk/nim_sdk.h"
#include "imsdk_service/service_files.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_service/service_teams.h"
#include "imsdk_client/client_local_db.h"
#include "nim_session_fixture.h"
#include "run_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <chrono>

namespace orvane::test {
namespace {

// "ok", "CoreException <status> <message>", or the text form of another failure.
template<typename T>
QString opsOutcome(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
        return QStringLiteral("ok");
    } catch (const CoreException &e) {
        return QStringLiteral("CoreException %1 %2").arg(e.status()).arg(e.message());
    } catch (const Failure &e) {
        return e.textForm();
    }
}

TEST_F(MessageOpsTest, AClientIdFromAnotherConversationNeverResolvesThere)
{
    // ov1's own message to ov3, and ov2 choosing the same client id in its conversation with ov1.
    const NimMessage own = sendOwn(p2p(QStringLiteral("ov3")), QStringLiteral("dup"));
    const NimMessage foreign = receive(QStringLiteral("ov2"), QStringLiteral("ov2|1|ov1"), QStringLiteral("dup"));
    ASSERT_EQ(sdk.localDatabase(QStringLiteral("ov1")).findByClientId(QStringLiteral("dup"))->messageServerId,
              foreign.messageServerId)
        << "the lookup by client id must meet the colliding message first";

    // The lookup by client id meets ov2's message, which lies in another conversation, so the
    // resolver has to go on to the lookup by reference. One more GetMessageListByRefers call is
    // the proof that it did.
    const int byReference = sdk.script().calls(NimOp::GetMessageListByRefers);
    const auto resolved = runTask(ops.resolveNimMessage(p2p(QStringLiteral("ov3")), chatOf(own), 1));
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->messageServerId, own.messageServerId);
    EXPECT_EQ(sdk.script().calls(NimOp::GetMessageListByRefers), byReference + 1);

    // Acting on it touches only the message meant.
    runTask(ops.recallOwnMessage(p2p(QStringLiteral("ov3")), chatOf(own), QStringLiteral("ov1"), 1));
    EXPECT_FALSE(localCopy(own).has_value());
    EXPECT_TRUE(localCopy(foreign).has_value());
    // The colliding id alone finds nothing in a conversation that has no such message.
    ChatMessage claimed = chatOf(foreign);
    // With the server id gone, the reference holds nothing that could match in the chat with ov3.
    // The result then has no code, and its last value marks a message that was not found.
    claimed.serverMsgId.reset();
    EXPECT_EQ(runTask(ops.revokeOthersMessage(p2p(QStringLiteral("ov3")), claimed, 1)),
              (RevokeOthersResult{false, std::nullopt, true}));

    // The first pair is used up, since own was recalled, so deleting gets a colliding pair of its
    // own.
    const NimMessage own2 = sendOwn(p2p(QStringLiteral("ov3")), QStringLiteral("dup2"));
    const NimMessage foreign2 = receive(QStringLiteral("ov2"), QStringLiteral("ov2|1|ov1"), QStringLiteral("dup2"));
    const auto toDelete = runTask(ops.resolveNimMessage(p2p(QStringLiteral("ov3")), chatOf(own2), 1));
    ASSERT_TRUE(toDelete);
    runTask(ops.deleteNimMessage(*toDelete));
    EXPECT_FALSE(localCopy(own2).has_value());
    EXPECT_TRUE(localCopy(foreign2).has_value());

    // A copy by client id with another server id is not taken either: the reference decides.
    ChatMessage stale = chatOf(foreign);
    // This time the conversation is right and the client id exists in it, so the server id alone
    // makes the copy unfit.
    stale.serverMsgId = QStringLiteral("10000009999");
    const int referLookups = sdk.script().calls(NimOp::GetMessageListByRefers);
    runTask(ops.resolveNimMessage(p2p(QStringLiteral("ov2")), stale, 1));
    EXPECT_EQ(sdk.script().calls(NimOp::GetMessageListByRefers), referLookups + 1);
    // Without a conversation nothing can be confirmed.
    EXPECT_EQ(runTask(ops.resolveNimMessage(QString(), chatOf(foreign), 1)), std::nullopt);
}

TEST_F(MessageOpsTest, AMessageWithoutClientIdIsFoundByItsReference)
{
    const NimMessage received = receive(QStringLiteral("ov2"), QStringLiteral("ov2|1|ov1"), QStringLiteral("r-1"));
    ChatMessage message = chatOf(received);
    // Without a client id the lookup by ids has nothing to ask for and is skipped, which the
    // unchanged count below shows.
    message.clientMsgId.clear();
    const int byId = sdk.script().calls(NimOp::GetMessageListByIds);
    const auto resolved = runTask(ops.resolveNimMessage(p2p(QStringLiteral("ov2")), message, 1));
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->messageServerId, received.messageServerId);
    EXPECT_EQ(sdk.script().calls(NimOp::GetMessageListByIds), byId);

    // Failures of the lookups count as not found.
    sdk.script().add(NimOp::GetMessageListByIds, NimScriptedAnswer::throwing(500, "broken"));
    sdk.script().add(NimOp::GetMessageListByRefers, NimScriptedAnswer::failure(500));
    EXPECT_EQ(runTask(ops.resolveNimMessage(p2p(QStringLiteral("ov2")), chatOf(received), 1)), std::nullopt);
}

TEST_F(MessageOpsTest, RecallGivesTheRecalledCopy)
{
    NimSessionLogCapture log;
    const NimMessage own = sendOwn(p2p(QStringLiteral("ov2")), QStringLiteral("mine"));
    const ChatMessage recalled =
        runTask(ops.recallOwnMessage(p2p(QStringLiteral("ov2")), chatOf(own), QStringLiteral("ov1"), 1));
    EXPECT_TRUE(recalled.recalled);
    EXPECT_EQ(recalled.status, QStringLiteral("recalled"));
    EXPECT_EQ(recalled.recalledBy, QStringLiteral("ov1"));
    EXPECT_EQ(recalled.serverMsgId, own.messageServerId);
    EXPECT_TRUE(log.has(QStringLiteral("nim 撤回 进入")));
    EXPECT_TRUE(log.has(QStringLiteral("nim 撤回 成功")));
}

TEST_F(MessageOpsTest, RecallRefusalsBecomeCoreExceptions)
{
    const NimMessage own = sendOwn(p2p(QStringLiteral("ov2")), QStringLiteral("mine"));
    const struct
    {
        int code;
        QString outcome;
    } cases[] = {
        {nimcode::kRevokeWindowPassed, "CoreException 409 超过 2 分钟，不能撤回"},
        {nimcode::kRevokeNoPermission, "CoreException 403 只能撤回自己发的消息"},
        {nimcode::kRevokeNotOwnMessage, "CoreException 403 只能撤回自己发的消息"},
        {500, "CoreException 0 撤回失败，请稍后重试"},
    };
    // Each scripted refusal leaves the message as it was, so the same one serves every case. A
    // code without a text of its own, such as 500, gives status 0 and asks to try later.
    for (const auto &c : cases) {
        sdk.script().add(NimOp::RevokeMessage, NimScriptedAnswer::failure(c.code, "refused"));
        EXPECT_EQ(opsOutcome(ops.recallOwnMessage(p2p(QStringLiteral("ov2")), chatOf(own), QStringLiteral("ov1"), 1)),
                  c.outcome)
            << c.code;
    }
    // The service's own two-minute limit.
    time.advance(std::chrono::seconds(121));
    EXPECT_EQ(opsOutcome(ops.recallOwnMessage(p2p(QStringLiteral("ov2")), chatOf(own), QStringLiteral("ov1"), 1)),
              QStringLiteral("CoreException 409 超过 2 分钟，不能撤回"));
}

TEST_F(MessageOpsTest, OnlyOwnMessagesAreRecalled)
{
    const NimMessage theirs = receive(QStringLiteral("ov2"), QStringLiteral("ov2|1|ov1"), QStringLiteral("theirs"));
    // The count is compared at the end of the test: all three refusals must come before any revoke
    // request goes out.
    const int revokes = sdk.script().calls(NimOp::RevokeMessage);
    EXPECT_EQ(opsOutcome(ops.recallOwnMessage(p2p(QStringLiteral("ov2")), chatOf(theirs), QStringLiteral("ov1"), 1)),
              QStringLiteral("CoreException 403 只能撤回自己发的消息"));
    // The record claims ov1 sent it; the SDK's copy says otherwise.
    ChatMessage forged = chatOf(theirs);
    forged.senderAccid = QStringLiteral("ov1");
    EXPECT_EQ(opsOutcome(ops.recallOwnMessage(p2p(QStringLiteral("ov2")), forged, QStringLiteral("ov1"), 1)),
              QStringLiteral("CoreException 403 只能撤回自己发的消息"));
    // Neither id leads to a copy, so ownership cannot be confirmed. The record's claim is not
    // enough, and the recall fails with the general message, not with 403.
    ChatMessage unknown = forged;
    unknown.clientMsgId = QStringLiteral("nowhere");
    unknown.serverMsgId = QStringLiteral("10000009999");
    EXPECT_EQ(opsOutcome(ops.recallOwnMessage(p2p(QStringLiteral("ov2")), unknown, QStringLiteral("ov1"), 1)),
              QStringLiteral("CoreException 0 撤回失败，请稍后重试"));
    EXPECT_EQ(sdk.script().calls(NimOp::RevokeMessage), revokes);
    EXPECT_FALSE(localCopy(theirs).value_or(NimMessage()).messageServerId.isEmpty());
}

TEST_F(MessageOpsTest, ManagersRevokeOthersMessages)
{
    createTeam(QStringLiteral("t1"), {QStringLiteral("ov1"), QStringLiteral("ov3")});
    const NimMessage theirs = receive(QStringLiteral("ov3"), QStringLiteral("ov3|2|t1"), QStringLiteral("t-1"));
    // As a plain member ov1 is refused by the service. The code comes back in the result, where
    // recallOwnMessage would throw a CoreException for it.
    EXPECT_EQ(runTask(ops.revokeOthersMessage(team(QStringLiteral("t1")), chatOf(theirs), 2)),
              (RevokeOthersResult{false, nimcode::kRevokeNoPermission, false}));
    sdk.script().add(NimOp::RevokeMessage, NimScriptedAnswer::throwing(408, "offline"));
    EXPECT_EQ(opsOutcome(ops.revokeOthersMessage(team(QStringLiteral("t1")), chatOf(theirs), 2)),
              QStringLiteral("code=408 offline"));

    // The same call on the same message now succeeds, so the manager role is the only thing that
    // changed the answer.
    service->teams().setManager(QStringLiteral("t1"), QStringLiteral("ov2"), QStringLiteral("ov1"), true);
    EXPECT_EQ(runTask(ops.revokeOthersMessage(team(QStringLiteral("t1")), chatOf(theirs), 2)),
              (RevokeOthersResult{true, std::nullopt, false}));
    EXPECT_FALSE(localCopy(theirs).has_value());
}

TEST_F(MessageOpsTest, DeleteFallsBackToLocalForMessagesTheServiceNeverStored)
{
    const NimMessage stored = sendOwn(p2p(QStringLiteral("ov2")), QStringLiteral("d-1"));
    // On kMessageNotInCloud a second DeleteMessage request follows, meant for the local copy; in
    // the first case nothing is queued for it, so the SDK really deletes. Other failures end after
    // one request and keep their code as the status, thrown or not.
    const struct
    {
        QList<NimScriptedAnswer> answers;
        QString outcome;
        int calls;
    } cases[] = {
        {{NimScriptedAnswer::failure(nimcode::kMessageNotInCloud)}, "ok", 2},
        {{NimScriptedAnswer::failure(nimcode::kMessageNotInCloud), NimScriptedAnswer::failure(nimcode::kMessageNotInCloud)},
         "CoreException 107335 云信没有删掉这条消息（107335）",
         2},
        {{NimScriptedAnswer::failure(500)}, "CoreException 500 云信没有删掉这条消息（500）", 1},
        {{NimScriptedAnswer::throwing(408, "offline")}, "CoreException 408 云信没有删掉这条消息（408）", 1},
    };
    for (const auto &c : cases) {
        // Answers are queued per case and used up by its calls. The later cases can still pass a
        // message that is already deleted, because each of their calls meets a queued answer.
        for (const NimScriptedAnswer &answer : c.answers)
            sdk.script().add(NimOp::DeleteMessage, answer);
        const int before = sdk.script().calls(NimOp::DeleteMessage);
        EXPECT_EQ(opsOutcome(ops.deleteNimMessage(stored)), c.outcome);
        EXPECT_EQ(sdk.script().calls(NimOp::DeleteMessage) - before, c.calls) << c.outcome.toStdString();
    }
    EXPECT_FALSE(localCopy(stored).has_value()); // the first case deleted it locally

    // A send the service refused stays here as failed; the service answers 107335 for it.
    NimMessage unsent;
    unsent.messageType = NimMessageType::Text;
    unsent.messageClientId = QStringLiteral("d-unsent");
    unsent.text = QStringLiteral("lost");
    EXPECT_FALSE(runTask(sdk.messageService().sendMessage(unsent, p2p(QStringLiteral("nobody")))).ok());
    // unsent is still the message as built above, so its sender has to be set by hand, and it has
    // no server id: the client id is what finds the copy.
    ChatMessage failed = chatOf(unsent);
    failed.senderAccid = QStringLiteral("ov1");
    const auto copy = runTask(ops.resolveNimMessage(p2p(QStringLiteral("nobody")), failed, 1));
    ASSERT_TRUE(copy);
    EXPECT_EQ(opsOutcome(ops.deleteNimMessage(*copy)), QStringLiteral("ok"));
    EXPECT_FALSE(sdk.localDatabase(QStringLiteral("ov1")).findByClientId(QStringLiteral("d-unsent")));
}

TEST_F(MessageOpsTest, ForwardSendsACopyElsewhere)
{
    const NimMessage theirs =
        receive(QStringLiteral("ov2"), QStringLiteral("ov2|1|ov1"), QStringLiteral("fw-1"), QStringLiteral("看这个"));
    EXPECT_EQ(opsOutcome(ops.forwardNimMessage(theirs, p2p(QStringLiteral("ov3")))), QStringLiteral("ok"));
    // Read as ov3 on the service side, so it shows what was delivered and not only what this
    // client believes.
    const QList<NimMessage> atOv3 = service->messages().visibleFor(
        QStringLiteral("ov3"), ServiceMessages::keyOf(QStringLiteral("ov1"), NimConversationType::P2p, QStringLiteral("ov3")));
    ASSERT_EQ(atOv3.size(), 1);
    EXPECT_EQ(atOv3.first().text, QStringLiteral("看这个"));
    EXPECT_EQ(atOv3.first().senderId, QStringLiteral("ov1"));
    // A forward is a new message with its own client id; reusing the old one would make the two
    // collide in lookups by client id.
    EXPECT_NE(atOv3.first().messageClientId, theirs.messageClientId);

    // A failure answer gets a text for the step that failed, creating or sending, while a thrown
    // one passes through with its own code.
    const struct
    {
        NimOp op;
        NimScriptedAnswer answer;
        QString outcome;
    } cases[] = {
        {NimOp::CreateForwardMessage, NimScriptedAnswer::failure(414, "cannot"), "云信没有生成转发消息"},
        {NimOp::SendMessage, NimScriptedAnswer::failure(416, "too fast"), "转发没有发出去"},
        {NimOp::SendMessage, NimScriptedAnswer::throwing(408, "offline"), "code=408 offline"},
        // Not stored as far as the SDK can tell: not reported as forwarded.
        {NimOp::SendMessage, NimScriptedAnswer::failure(500, kNimSendReturnedNull), "转发没有发出去"},
    };
    for (const auto &c : cases) {
        sdk.script().add(c.op, c.answer);
        EXPECT_EQ(opsOutcome(ops.forwardNimMessage(theirs, p2p(QStringLiteral("ov3")))), c.outcome);
    }
    EXPECT_GE(sdk.script().calls(NimOp::GetMessageListByIds), 1); // the null answer was checked
    // Still the one message from the first forward: none of the failed attempts reached ov3.
    EXPECT_EQ(service->messages()
                  .visibleFor(QStringLiteral("ov3"), ServiceMessages::keyOf(QStringLiteral("ov1"), NimConversationType::P2p,
                                                                            QStringLiteral("ov3")))
                  .size(),
              1);
}

TEST_F(MessageOpsTest, EditReplacesTheTextAtMostOnceASecond)
{
    NimSessionLogCapture log;
    // Edits are the team owner's: ov1 owns this team.
    NimTeam owned;
    owned.teamId = QStringLiteral("te");
    owned.name = QStringLiteral("编辑");
    owned.ownerAccountId = QStringLiteral("ov1");
    service->teams().create(owned, {QStringLiteral("ov2")});
    const NimMessage own = sendOwn(team(QStringLiteral("te")), QStringLiteral("e-1"), QStringLiteral("before"));
    const ChatMessage message = chatOf(own);
    const QString conversation = team(QStringLiteral("te"));
    // The edit table lives for the process: a repeated run starts an hour after the last.
    static Instant runs = 0;
    const Instant t = time.nowMicros() + runs++ * 3'600'000'000;

    // Blank text is turned down before the submit is recorded: the real edit below uses the same t
    // and is still accepted.
    EXPECT_EQ(opsOutcome(ops.modifyTextMessage(conversation, message, QStringLiteral("   "), t, 2)),
              QStringLiteral("正文不能为空"));
    const ChatMessage edited = runTask(ops.modifyTextMessage(conversation, message, QStringLiteral(" after "), t, 2));
    // Comparing whole records shows that the body is the only field an edit changes, with the
    // blanks around it trimmed.
    ChatMessage expected = message;
    expected.body = QStringLiteral("after");
    EXPECT_EQ(edited, expected);
    EXPECT_EQ(localCopy(own)->text, QStringLiteral("after"));
    EXPECT_TRUE(log.has(QStringLiteral("nim 改消息 进入")));
    EXPECT_TRUE(log.has(QStringLiteral("nim 改消息 成功")));

    // Times are measured from the edit accepted at t. At 999 ms the rule refuses, and from then on
    // the rows lie a second apart so that the answer of the SDK decides: a code goes into the
    // text, a thrown failure gives the text without one.
    const struct
    {
        Instant at;
        std::optional<NimScriptedAnswer> answer;
        QString outcome;
    } cases[] = {
        {t + 999'000, std::nullopt, "操作太频繁，请稍后再试"},
        {t + 1'000'000, NimScriptedAnswer::failure(416, "too fast"), "编辑失败（416）"},
        {t + 2'000'000, NimScriptedAnswer::throwing(408, "offline"), "编辑失败，请稍后重试"},
        {t + 3'000'000, std::nullopt, "ok"},
    };
    for (const auto &c : cases) {
        if (c.answer)
            sdk.script().add(NimOp::ModifyMessage, *c.answer);
        EXPECT_EQ(opsOutcome(ops.modifyTextMessage(conversation, message, QStringLiteral("again"), c.at, 2)), c.outcome);
    }
    ChatMessage unknown = message;
    unknown.clientMsgId = QStringLiteral("e-none");
    unknown.serverMsgId.reset();
    EXPECT_EQ(opsOutcome(ops.modifyTextMessage(conversation, unknown, QStringLiteral("x"), t, 2)),
              QStringLiteral("找不到这条消息"));
}

TEST_F(MessageOpsTest, VoiceToTextAsksTheService)
{
    NimSessionLogCapture log;
    const QByteArray voice("voice-bytes");
    const QString url = service->files().store(voice, QStringLiteral("v.aac"), QStringLiteral("nim_default_im"));
    // The transcript belongs to the bytes, so the uploaded file and the local clip below give the
    // same text; its outer blanks are trimmed from the answer.
    service->files().setTranscript(voice, QStringLiteral("  你好  "));
    ChatMessage audio;
    audio.kind = QStringLiteral("audio");
    audio.media = ChatMedia{};
    audio.media->url = url;
    audio.media->dur = 2;
    EXPECT_EQ(runTask(ops.voiceToTextOf(audio)), QStringLiteral("你好"));

    ChatMessage unknown = audio;
    // The service has no file under this address and answers 404, which appears both in the text
    // and in the log. The thrown failure below has no code in its text.
    unknown.media->url = url + QStringLiteral("-gone");
    EXPECT_EQ(opsOutcome(ops.voiceToTextOf(unknown)), QStringLiteral("语音转文字失败（404）"));
    EXPECT_TRUE(log.has(QStringLiteral("语音转文字 code=404")));
    sdk.script().add(NimOp::VoiceToText, NimScriptedAnswer::throwing(408, "offline"));
    EXPECT_EQ(opsOutcome(ops.voiceToTextOf(audio)), QStringLiteral("语音转文字失败"));

    QTemporaryDir folder;
    const QString clip = folder.filePath(QStringLiteral("clip.aac"));
    QFile file(clip);
    // A short write would change the bytes and so lose the transcript, which would look like a
    // fault in the operation; ASSERT stops the test here instead.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(voice) == voice.size());
    // Closing flushes the buffered bytes, which must be in the file before it is read through its
    // path.
    file.close();
    EXPECT_EQ(runTask(ops.voiceToTextFromLocalPath(2000, QStringLiteral(" ") + clip)), QStringLiteral("你好"));
    const int calls = sdk.script().calls(NimOp::VoiceToText);
    // A path of blanks fails before any request, so the count stays the same.
    EXPECT_EQ(opsOutcome(ops.voiceToTextFromLocalPath(2000, QStringLiteral("  "))), QStringLiteral("语音转文字失败"));
    EXPECT_EQ(sdk.script().calls(NimOp::VoiceToText), calls);
}

TEST(MessageOpsProgramSdk, VoiceToTextFailsWithItsCodeUntilAServiceCanDoIt)
{
    ManualTime time;
    // Unlike the fixture's SDK, this one comes from the factory and is initialized but never
    // signed in, so the failure carries kNotLoggedIn.
    const std::unique_ptr<NimSdk> sdk = createNimSdkFor(QStringLiteral("ws://127.0.0.1:1/im"), {}, time, time);
    QTemporaryDir folder;
    NimInitOptions options;
    options.appKey = QStringLiteral("app-key");
    options.sdkRootDir = folder.path();
    ASSERT_TRUE(runTask(sdk->initialize(options)).ok());
    NimMessageOps ops(*sdk);
    ChatMessage audio;
    audio.kind = QStringLiteral("audio");
    audio.media = ChatMedia{};
    audio.media->url = QStringLiteral("https://files.example/v/a.aac");
    EXPECT_EQ(opsOutcome(ops.voiceToTextOf(audio)), QStringLiteral("语音转文字失败（%1）").arg(nimcode::kNotLoggedIn));
}

} // namespace
} // namespace orvane::test
