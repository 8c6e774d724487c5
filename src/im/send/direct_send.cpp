#include "im/send/direct_send.h"

#include "core/base/instant_millis.h"
#include "core/base/json.h"
#include "im/session/nim_session_log.h"
#include "imsdk/nim_message_creator.h"
#include "imsdk/nim_message_service.h"
#include "imsdk/nim_sdk.h"

#include <QStringList>

namespace orvane {

namespace {

const QString kDirectSendScene = QStringLiteral("nim_default_im");
const QString kDirectSendNoTextMessage = QStringLiteral("云信没有生成文本消息");
const QString kDirectSendNotStored = QStringLiteral("no stored copy after: ");
const QString kDirectSendStoredFound = QStringLiteral("stored copy found");
const QString kDirectSendNotDirect = QStringLiteral("这种消息不走直发");
const QString kDirectSendNotUploaded = QStringLiteral("附件还没传完");
const QString kDirectSendNoImageSize = QStringLiteral("图片尺寸还没准备好");

QString directSendTextFailure(int code, const QString &details)
{
    return QStringLiteral("消息没有发出去（%1 %2）").arg(code).arg(details);
}

QString directSendTrimmed(const std::optional<QString> &text) { return text.value_or(QString()).trimmed(); }

std::optional<QString> directSendNonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

NimAttachment directSendAttachment(const QString &kind, const ChatMedia &media)
{
    const bool image = kind == QLatin1String("image");
    NimAttachment attachment;
    attachment.kind = image ? NimAttachmentKind::Image : NimAttachmentKind::File;
    attachment.url = media.url.trimmed();
    attachment.name = media.name;
    attachment.size = media.size;
    attachment.md5 = directSendNonEmpty(media.md5);
    attachment.ext = media.ext;
    attachment.sceneName = kDirectSendScene;
    if (image) {
        attachment.width = media.width;
        attachment.height = media.height;
    }
    attachment.uploadState = NimAttachmentUploadState::Succeeded;
    attachment.raw = androidPreuploadedAttachmentRaw(kind, media);
    return attachment;
}

QCoro::Task<NimResult<NimSendMessageResult>> directSendLogged(NimSdk *sdk, QString conversationId, NimMessage message)
{
    const QString clientId = message.messageClientId.trimmed();
    logNimCall(clientId, conversationId, kNimCallSend, kNimPhaseEnter);
    NimResult<NimSendMessageResult> result;
    std::exception_ptr thrown;
    try {
        result = co_await sdk->messageService().sendMessage(message, conversationId);
    } catch (...) {
        thrown = std::current_exception();
    }
    if (thrown) {
        logNimCall(clientId, conversationId, kNimCallSend, kNimPhaseFailure, std::nullopt, failureText(thrown));
        std::rethrow_exception(thrown);
    }
    const NimMessage &sent = result.data ? result.data->message : message;
    const QString sentClientId = sent.messageClientId.trimmed();
    logNimCall(sentClientId.isEmpty() ? clientId : sentClientId, conversationId, kNimCallSend,
               forwardSendFailed(result) ? kNimPhaseFailure : kNimPhaseSuccess, result.code, result.desc,
               sent.messageServerId);
    co_return result;
}

// Some SDK builds answer "sendMessage returned null" for a send they may well have stored.
// Only the SDK's own copy can tell: in this conversation and with a server id it was stored;
// without one, or with no copy at all, the send is reported as failed so that nothing is lost
// on faith. Client ids are made by clients, so one from another conversation proves nothing.
QCoro::Task<NimDirectReceipt> directSendConfirmStored(NimSdk *sdk, const Clock *clock, QString conversationId,
                                                QString clientId, NimResult<NimSendMessageResult> answer)
{
    std::optional<NimMessage> stored;
    const QString conversation = conversationId.trimmed();
    if (!clientId.isEmpty() && !conversation.isEmpty()) {
        QStringList ids;
        ids.append(clientId);
        try {
            const auto found = co_await sdk->messageService().getMessageListByIds(ids);
            if (found.ok() && found.data) {
                for (const NimMessage &copy : *found.data) {
                    if (copy.messageClientId.trimmed() == clientId && copy.conversationId.trimmed() == conversation
                        && !copy.messageServerId.trimmed().isEmpty()) {
                        stored = copy;
                        break;
                    }
                }
            }
        } catch (...) {
            stored.reset();
        }
    }
    if (!stored) {
        logNimCall(clientId, conversationId, kNimCallSend, kNimPhaseFailure, answer.code,
                   kDirectSendNotStored + answer.desc.value_or(QString()));
        throw NimSendUnconfirmed(nimDirectSendFailure(answer));
    }
    logNimCall(clientId, conversationId, kNimCallSend, kNimPhaseSuccess, answer.code,
               kDirectSendStoredFound, stored->messageServerId);
    co_return nimDirectReceipt(stored->messageClientId, stored->createTime, stored->messageServerId, *clock);
}

QCoro::Task<NimDirectReceipt> directSendFinish(NimSdk *sdk, const Clock *clock, QString conversationId,
                                               NimMessage message)
{
    const QString fallbackId = message.messageClientId.trimmed();
    const NimResult<NimSendMessageResult> result = co_await directSendLogged(sdk, conversationId, message);
    if (forwardSendFailed(result))
        throw StateError(nimDirectSendFailure(result));
    if (!result.ok())
        co_return co_await directSendConfirmStored(sdk, clock, conversationId, fallbackId, result);
    const NimMessage &sent = result.data ? result.data->message : message;
    const QString sentClientId = sent.messageClientId.trimmed();
    co_return nimDirectReceipt(sentClientId.isEmpty() ? fallbackId : sentClientId, sent.createTime,
                               sent.messageServerId, *clock);
}

} // namespace

// Judges the SDK's own error details, the one way it marks a send it may have stored: the
// text comes from the SDK, not from this program.
bool forwardSendFailed(const NimResult<NimSendMessageResult> &result)
{
    return !result.ok() && result.desc.value_or(QString()) != kNimSendReturnedNull;
}

QString nimDirectSendFailure(const NimResult<NimSendMessageResult> &result)
{
    const QString details = directSendTrimmed(result.desc);
    if (details.isEmpty())
        return QStringLiteral("消息没有发出去（%1）").arg(result.code);
    return directSendTextFailure(result.code, details);
}

NimDirectReceipt nimDirectReceipt(const QString &clientMsgId, std::optional<qint64> creationTime,
                                  const std::optional<QString> &serverMsgId, const Clock &clock)
{
    const QString clientId = clientMsgId.trimmed();
    if (clientId.isEmpty())
        throw StateError(QStringLiteral("云信没有给出消息号"));
    NimDirectReceipt receipt;
    receipt.clientMsgId = clientId;
    receipt.serverMsgId = directSendNonEmpty(directSendTrimmed(serverMsgId));
    const std::optional<Instant> created =
        creationTime && *creationTime >= 1 ? instantFromMillis(*creationTime) : std::nullopt;
    receipt.sentAt = created.value_or(clock.nowMicros());
    return receipt;
}

QString androidPreuploadedAttachmentRaw(const QString &kind, const ChatMedia &media)
{
    Json raw = Json::object();
    raw["url"] = utf8(media.url.trimmed());
    raw["name"] = utf8(media.name);
    raw["size"] = media.size;
    raw["md5"] = media.md5.isEmpty() ? Json(nullptr) : Json(utf8(media.md5));
    raw["ext"] = utf8(media.ext);
    raw["sen"] = utf8(kDirectSendScene);
    raw["KEY_V2_INTERNAL_UPLOAD_STATE"] = 1;
    if (kind == QLatin1String("image")) {
        raw["w"] = media.width.value_or(0);
        raw["h"] = media.height.value_or(0);
    }
    return qs(raw.dump());
}

NimDirectSender::NimDirectSender(NimSdk &sdk, const Clock &clock) : sdk_(&sdk), clock_(&clock) {}

QCoro::Task<NimDirectReceipt> NimDirectSender::sendP2pText(QString conversationId, QString text,
                                                           std::optional<QString> clientMsgId,
                                                           std::optional<QString> serverExtension)
{
    NimSdk *sdk = sdk_;
    const Clock *clock = clock_;
    const QString clientId = directSendTrimmed(clientMsgId);
    const NimResult<NimMessage> created = co_await sdk->messageCreator().createTextMessage(text);
    if (!created.ok() || !created.data) {
        const QString details = directSendTrimmed(created.desc);
        logNimCall(clientId, conversationId, kNimCallSend, kNimPhaseFailure, created.code,
                   details.isEmpty() ? kDirectSendNoTextMessage : details);
        throw StateError(details.isEmpty() ? kDirectSendNoTextMessage : directSendTextFailure(created.code, details));
    }
    NimMessage message = *created.data;
    if (!clientId.isEmpty())
        message.messageClientId = clientId;
    if (const QString extension = directSendTrimmed(serverExtension); !extension.isEmpty())
        message.serverExtension = extension;
    co_return co_await directSendFinish(sdk, clock, conversationId, message);
}

QCoro::Task<NimDirectReceipt> NimDirectSender::sendUploadedP2pMedia(QString conversationId, QString kind,
                                                                    ChatMedia media,
                                                                    std::optional<QString> clientMsgId)
{
    const bool image = kind == QLatin1String("image");
    if (!image && kind != QLatin1String("file"))
        throw StateError(kDirectSendNotDirect);
    if (media.url.trimmed().isEmpty())
        throw StateError(kDirectSendNotUploaded);
    if (image && !(media.width.value_or(0) > 0 && media.height.value_or(0) > 0))
        throw StateError(kDirectSendNoImageSize);

    NimMessage message;
    message.messageType = image ? NimMessageType::Image : NimMessageType::File;
    message.attachment = directSendAttachment(kind, media);
    message.attachmentUploadState = NimAttachmentUploadState::Succeeded;
    message.sendingState = NimMessageSendingState::Unknown;
    if (const QString clientId = directSendTrimmed(clientMsgId); !clientId.isEmpty())
        message.messageClientId = clientId;
    co_return co_await directSendFinish(sdk_, clock_, conversationId, message);
}

QCoro::Task<NimDirectReceipt> NimDirectSender::finishNimDirectSend(QString conversationId, NimMessage message)
{
    return directSendFinish(sdk_, clock_, std::move(conversationId), std::move(message));
}

QCoro::Task<NimResult<NimSendMessageResult>> NimDirectSender::sendLogged(QString conversationId, NimMessage message)
{
    return directSendLogged(sdk_, std::move(conversationId), std::move(message));
}

} // namespace orvane
