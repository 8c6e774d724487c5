/*
 * Edits a sent text message and turns voice into text through the SDK's message service. An edit
 * checks the text and the rate limit first, then looks up the SDK's copy, submits it with the new
 * text and puts the answered text into the caller's record. The two voice entries build their
 * parameters with the rules helpers and share one call. When a service call throws or answers with
 * a refusal, the details go to the log and the caller gets a StateError with user text.
 */
#include "im/send/message_ops.h"

#include "core/records/chat_message.h"
#include "core/transport/errors.h"
#include "im/send/message_ops_resolve.h"
#include "im/session/nim_session_log.h"
#include "imsdk/nim_codes.h"
#include "imsdk/nim_message_service.h"
#include "imsdk/nim_sdk.h"

namespace orvane {

namespace {

const QString kOpsEditVoiceOperation = QStringLiteral("语音转文字");
const QString kOpsEditVoiceFailed = QStringLiteral("语音转文字失败");

// Takes the SDK pointer and the parameters by value, so the running coroutine refers to nothing in
// the NimMessageOps object.
QCoro::Task<QString> opsEditVoiceCall(NimSdk *sdk, NimVoiceToTextParams params)
{
    NimResult<QString> result;
    std::exception_ptr thrown;
    try {
        result = co_await sdk->messageService().voiceToText(params);
    } catch (...) {
        thrown = std::current_exception();
    }
    if (thrown) {
        logNimFailure(kOpsEditVoiceOperation, std::nullopt, std::nullopt, thrown);
        throw StateError(kOpsEditVoiceFailed);
    }
    if (!result.ok()) {
        logNimFailure(kOpsEditVoiceOperation, result.code, result.desc);
        throw StateError(QStringLiteral("语音转文字失败（%1）").arg(result.code));
    }
    // A success without data counts as an empty text, not as a failure.
    co_return result.data.value_or(QString()).trimmed();
}

} // namespace

QCoro::Task<ChatMessage> NimMessageOps::modifyTextMessage(QString conversationId, ChatMessage message, QString newText,
                                                          Instant now, int conversationType)
{
    // Copied because the object may be gone after the first await; from here on only locals and
    // the by-value parameters are used.
    NimSdk *sdk = sdk_;
    const std::weak_ptr<const void> life = sdk->lifetime();
    const QString text = newText.trimmed();
    if (text.isEmpty())
        throw StateError(QStringLiteral("正文不能为空"));
    // Comes after the blank-text check, so a blank submit does not use up the rate limit, while a
    // lookup that finds no copy below does.
    if (!modifyMessageSubmitAllowed(message, now))
        throw StateError(QStringLiteral("操作太频繁，请稍后再试"));
    const std::optional<NimMessage> copy = co_await resolveNimMessageIn(sdk, conversationId, message, conversationType);
    // Must precede the test for a copy: the lookup also answers none when the SDK has closed, and
    // this order reports that as cancelled instead of as a missing message.
    ensureNimSdkLive(life);
    if (!copy)
        throw StateError(QStringLiteral("找不到这条消息"));

    const QString clientId =
        (copy->messageClientId.isEmpty() ? message.clientMsgId : copy->messageClientId).trimmed();
    const QString conversation = conversationId.trimmed();
    const QString serverId = copy->messageServerId;
    logNimCall(clientId, conversation, kNimCallEdit, kNimPhaseEnter, std::nullopt, std::nullopt, serverId);

    NimModifyMessageParams params;
    params.text = text;
    params.clientAntispamEnabled = false;
    NimResult<NimModifyMessageResult> result;
    std::exception_ptr thrown;
    try {
        result = co_await sdk->messageService().modifyMessage(*copy, params);
    } catch (...) {
        thrown = std::current_exception();
    }
    if (thrown) {
        logNimCall(clientId, conversation, kNimCallEdit, kNimPhaseFailure, std::nullopt, failureText(thrown), serverId);
        throw StateError(QStringLiteral("编辑失败，请稍后重试"));
    }
    if (!result.ok()) {
        logNimCall(clientId, conversation, kNimCallEdit, kNimPhaseFailure, result.code, result.desc, serverId);
        throw StateError(QStringLiteral("编辑失败（%1）").arg(result.code));
    }
    // The call can succeed while its data still carries a refusal, so a second code is checked; an
    // answer without data counts as accepted.
    const int dataCode = result.data ? result.data->errorCode : nimcode::kOk;
    if (dataCode != nimcode::kOk) {
        logNimCall(clientId, conversation, kNimCallEdit, kNimPhaseFailure, dataCode, result.desc, serverId);
        throw StateError(QStringLiteral("编辑失败（%1）").arg(dataCode));
    }
    QString body;
    if (result.data && result.data->message)
        body = result.data->message->text.value_or(QString()).trimmed();
    // An answer without a message, or with a blank text, falls back to the submitted text, which
    // was checked to be non-empty, so the edited record does not end up blank.
    if (body.isEmpty())
        body = text;
    logNimCall(clientId, conversation, kNimCallEdit, kNimPhaseSuccess, result.code, std::nullopt, serverId);
    ChatMessage::Changes changes;
    changes.body = body;
    co_return message.copyWith(changes);
}

// Not a coroutine itself: the parameters are built during the call and then owned by the returned
// task.
QCoro::Task<QString> NimMessageOps::voiceToTextOf(ChatMessage message)
{
    return opsEditVoiceCall(sdk_, voiceToTextParams(message));
}

QCoro::Task<QString> NimMessageOps::voiceToTextFromLocalPath(qint64 durationMs, QString path)
{
    NimSdk *sdk = sdk_;
    if (path.trimmed().isEmpty())
        throw StateError(kOpsEditVoiceFailed);
    co_return co_await opsEditVoiceCall(sdk, voiceToTextParamsFromPath(durationMs, path));
}

} // namespace orvane
