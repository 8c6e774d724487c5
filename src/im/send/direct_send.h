#pragma once

#include "core/records/chat_media.h"
#include "core/transport/errors.h"
#include "core/base/time_source.h"
#include "imsdk/nim_message_records.h"
#include "imsdk/nim_result.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace orvane {

class NimSdk;

// What a direct send gives back: the caller turns its pending copy into the sent one.
struct NimDirectReceipt
{
    QString clientMsgId;                // never empty
    std::optional<QString> serverMsgId; // none when the SDK gave none
    Instant sentAt = 0;                 // the service's time, or the receipt's when it gave none

    bool operator==(const NimDirectReceipt &) const = default;
};

// The failure text some SDK builds answer for a send that may still have been stored.
inline const QString kNimSendReturnedNull = QStringLiteral("sendMessage returned null");

// A send answered with "sendMessage returned null" whose message the SDK does not hold as
// stored. Nothing was delivered as far as can be told: the user may send it again.
class NimSendUnconfirmed : public StateError
{
public:
    using StateError::StateError;
};

// True when the result fails for any reason but "sendMessage returned null".
bool forwardSendFailed(const NimResult<NimSendMessageResult> &result);
// "消息没有发出去（<code> <details>）", or "消息没有发出去（<code>）" without details.
QString nimDirectSendFailure(const NimResult<NimSendMessageResult> &result);
// A receipt from the SDK's values: trimmed ids (a blank server id is none) and the creation
// time in milliseconds, or now when there is none (below 1). Fails without a client id.
NimDirectReceipt nimDirectReceipt(const QString &clientMsgId, std::optional<qint64> creationTime,
                                  const std::optional<QString> &serverMsgId, const Clock &clock = systemClock());
// The raw JSON of an attachment uploaded before its message was made: url, name, size,
// md5, ext, scene, upload state, and for an image its width and height, in that order.
QString androidPreuploadedAttachmentRaw(const QString &kind, const ChatMedia &media);

// Sends text, image and file messages straight through a signed-in IM SDK. Every send is
// written to the call log before and after the SDK call. The SDK outlives the sender; a
// send under way does not need the sender itself.
class NimDirectSender
{
public:
    explicit NimDirectSender(NimSdk &sdk, const Clock &clock = systemClock());

    // `text` is sent as given; blank ids and extensions count as none.
    QCoro::Task<NimDirectReceipt> sendP2pText(QString conversationId, QString text,
                                              std::optional<QString> clientMsgId = std::nullopt,
                                              std::optional<QString> serverExtension = std::nullopt);
    // An image or file whose upload to the IM storage has finished.
    QCoro::Task<NimDirectReceipt> sendUploadedP2pMedia(QString conversationId, QString kind, ChatMedia media,
                                                       std::optional<QString> clientMsgId = std::nullopt);
    // Sends a prepared message and turns the answer into a receipt.
    QCoro::Task<NimDirectReceipt> finishNimDirectSend(QString conversationId, NimMessage message);
    // One SDK send with its call-log lines; the answer unchanged.
    QCoro::Task<NimResult<NimSendMessageResult>> sendLogged(QString conversationId, NimMessage message);

private:
    NimSdk *sdk_;
    const Clock *clock_;
};

} // namespace orvane
