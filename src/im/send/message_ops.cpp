/*
 * Recalls, deletes and forwards messages through the IM SDK. The two recall paths first resolve
 * the app's record to the SDK's own copy and revoke that; delete and forward start from an SDK
 * message. Each operation copies the SDK pointer into its coroutine before the first wait, so it
 * does not read this object afterwards, and hands the lifetime token to ensureNimSdkLive before it
 * calls the SDK again. Refusals are thrown, except in revokeOthersMessage, which returns them as a
 * result.
 */
#include "im/send/message_ops.h"

#include "core/records/chat_message.h"
#include "core/transport/core_exception.h"
#include "im/send/direct_send.h"
#include "im/send/message_ops_local_recall.h"
#include "im/send/message_ops_resolve.h"
#include "im/session/nim_session_log.h"
#include "imsdk/nim_codes.h"
#include "imsdk/nim_failure.h"
#include "imsdk/nim_message_creator.h"
#include "imsdk/nim_message_service.h"
#include "imsdk/nim_sdk.h"

namespace orvane {

namespace {

// Shared by the check on the app's record, the check on the SDK copy and the service's refusal, so
// the user reads the same text whichever one stops the recall.
const QString kOpsNotOwnMessage = QStringLiteral("只能撤回自己发的消息");
const QString kOpsRecallFailed = QStringLiteral("撤回失败，请稍后重试");
const QString kOpsNoForwardCopy = QStringLiteral("云信没有生成转发消息");
const QString kOpsForwardNotSent = QStringLiteral("转发没有发出去");

// The refusal of a recall by the IM service's code. The 2-minute limit is the service's own.
CoreException opsRecallRefusal(int code)
{
    switch (code) {
    case nimcode::kRevokeWindowPassed:
        return CoreException(409, QStringLiteral("超过 2 分钟，不能撤回"));
    case nimcode::kRevokeNoPermission:
    case nimcode::kRevokeNotOwnMessage:
        return CoreException(403, kOpsNotOwnMessage);
    default:
        // The service's code is not carried in this exception; opsRevokeLogged has already written
        // it to the call log.
        return CoreException(0, kOpsRecallFailed);
    }
}

// The SDK copy is the signed-in account's by its sender id, or by its self flag when it
// names no sender.
bool opsCopyIsOwn(const NimMessage &copy, const QString &myAccid)
{
    // Only the sender is trimmed here, so myAccid has to arrive trimmed, as recallOwnMessage
    // passes it.
    const QString sender = copy.senderId.trimmed();
    if (sender.isEmpty())
        return copy.isSelf;
    return sender == myAccid;
}

// One revoke with its call-log lines before and after; the answer unchanged.
QCoro::Task<NimStatus> opsRevokeLogged(NimSdk *sdk, QString conversationId, NimMessage nimMessage)
{
    const QString clientId = nimMessage.messageClientId.trimmed();
    const QString conversation = conversationId.trimmed();
    logNimCall(clientId, conversation, kNimCallRecall, kNimPhaseEnter, std::nullopt, std::nullopt,
               nimMessage.messageServerId);
    NimStatus result;
    // Holds the exception until the failure line is written, then it goes on to the caller
    // unchanged. The enter line thus gets its closing line whether revokeMessage answers or
    // throws.
    std::exception_ptr thrown;
    try {
        result = co_await sdk->messageService().revokeMessage(nimMessage);
    } catch (...) {
        thrown = std::current_exception();
    }
    if (thrown) {
        logNimCall(clientId, conversation, kNimCallRecall, kNimPhaseFailure, std::nullopt, failureText(thrown),
                   nimMessage.messageServerId);
        std::rethrow_exception(thrown);
    }
    logNimCall(clientId, conversation, kNimCallRecall, result.ok() ? kNimPhaseSuccess : kNimPhaseFailure,
               result.code, result.desc, nimMessage.messageServerId);
    co_return result;
}

// The code of one delete request; a call that fails outright with an SDK code counts as
// answering that code.
QCoro::Task<int> opsDeleteOnce(NimSdk *sdk, NimMessage nimMessage, bool localOnly)
{
    try {
        const NimStatus result = co_await sdk->messageService().deleteMessage(nimMessage, std::nullopt, localOnly);
        co_return result.code;
    } catch (const NimSdkException &e) {
        // Lets deleteNimMessage treat a thrown code like an answered one, so its local-only retry
        // works for both. Other exceptions pass through.
        co_return e.code();
    }
}

} // namespace

// Keeps addresses only. A forward under way still uses the clock after its first wait, so the
// clock must outlive it.
NimMessageOps::NimMessageOps(NimSdk &sdk, const Clock &clock) : sdk_(&sdk), clock_(&clock) {}

QCoro::Task<std::optional<NimMessage>> NimMessageOps::resolveNimMessage(QString conversationId, ChatMessage message,
                                                                        int conversationType)
{
    return resolveNimMessageIn(sdk_, std::move(conversationId), std::move(message), conversationType);
}

QCoro::Task<ChatMessage> NimMessageOps::recallOwnMessage(QString conversationId, ChatMessage message, QString myAccid,
                                                         int conversationType)
{
    NimSdk *sdk = sdk_;
    const std::weak_ptr<const void> life = sdk->lifetime();
    const QString me = myAccid.trimmed();
    // Checked on the app's record first, which spares a lookup for someone else's message. The SDK
    // copy is checked again below because that copy is what gets revoked.
    if (message.senderAccid.trimmed() != me)
        throw CoreException(403, kOpsNotOwnMessage);
    const std::optional<NimMessage> copy = co_await resolveNimMessageIn(sdk, conversationId, message, conversationType);
    ensureNimSdkLive(life);
    if (!copy)
        throw CoreException(0, kOpsRecallFailed);
    if (!opsCopyIsOwn(*copy, me))
        throw CoreException(403, kOpsNotOwnMessage);
    const NimStatus result = co_await opsRevokeLogged(sdk, conversationId, *copy);
    if (!result.ok())
        throw opsRecallRefusal(result.code);
    // Reached only after the service accepted the revoke. The message parameter is a copy, so the
    // caller has to put the returned record in place of its own.
    co_return applyLocalRecall(message, me);
}

QCoro::Task<RevokeOthersResult> NimMessageOps::revokeOthersMessage(QString conversationId, ChatMessage message,
                                                                   int conversationType)
{
    NimSdk *sdk = sdk_;
    const std::weak_ptr<const void> life = sdk->lifetime();
    const std::optional<NimMessage> copy = co_await resolveNimMessageIn(sdk, conversationId, message, conversationType);
    ensureNimSdkLive(life);
    // Three outcomes can be told apart: no SDK copy found {false, none, true}, refused by the
    // service {false, code, false} and revoked {true, none, false}. Exceptions from the SDK calls
    // are not turned into a result.
    if (!copy)
        co_return RevokeOthersResult{false, std::nullopt, true};
    // There is no ownership check as in recallOwnMessage: the message belongs to someone else, and
    // the service's answer decides.
    const NimStatus result = co_await opsRevokeLogged(sdk, conversationId, *copy);
    if (!result.ok())
        co_return RevokeOthersResult{false, result.code, false};
    co_return RevokeOthersResult{true, std::nullopt, false};
}

QCoro::Task<void> NimMessageOps::deleteNimMessage(NimMessage nimMessage)
{
    NimSdk *sdk = sdk_;
    const std::weak_ptr<const void> life = sdk->lifetime();
    // The first request is not local-only. Just one answer, kMessageNotInCloud, leads to a second,
    // local-only request; any other failure code goes straight to the throw.
    int code = co_await opsDeleteOnce(sdk, nimMessage, false);
    if (nimSucceeded(code))
        co_return;
    if (code == nimcode::kMessageNotInCloud) {
        ensureNimSdkLive(life);
        code = co_await opsDeleteOnce(sdk, nimMessage, true);
        if (nimSucceeded(code))
            co_return;
    }
    // Carries the code of the last request made: after a retry that is the local-only one's, not
    // kMessageNotInCloud from the first.
    throw CoreException(code, QStringLiteral("云信没有删掉这条消息（%1）").arg(code));
}

QCoro::Task<void> NimMessageOps::forwardNimMessage(NimMessage nimMessage, QString conversationId)
{
    NimSdk *sdk = sdk_;
    const Clock *clock = clock_;
    const std::weak_ptr<const void> life = sdk->lifetime();
    const NimResult<NimMessage> created = co_await sdk->messageCreator().createForwardMessage(nimMessage);
    ensureNimSdkLive(life);
    // An ok answer without a message counts as a failure too, since there would be nothing to
    // send. The log line uses the source message's client id because no forward copy exists to
    // name. This error is thrown outside the try below, so its text reaches the caller as it is.
    if (!created.ok() || !created.data) {
        const QString details = created.desc.value_or(QString()).trimmed();
        logNimCall(nimMessage.messageClientId.trimmed(), conversationId, kNimCallSend, kNimPhaseFailure, created.code,
                   details.isEmpty() ? kOpsNoForwardCopy : details);
        throw StateError(kOpsNoForwardCopy);
    }
    // Direct send decides what counts as sent, "sendMessage returned null" included; its
    // refusals become the forward's own text, failing SDK calls pass on as they are.
    NimDirectSender sender(*sdk, *clock);
    // NimSendUnconfirmed is a StateError as well, so an unconfirmed send ends in the same text as
    // a refused one, and the caller cannot tell the two apart. The receipt of a successful send is
    // dropped.
    bool refused = false;
    try {
        co_await sender.finishNimDirectSend(conversationId, *created.data);
    } catch (const StateError &) {
        refused = true;
    }
    if (refused)
        throw StateError(kOpsForwardNotSent);
}

} // namespace orvane
