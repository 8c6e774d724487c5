/*
 * Builds new messages in memory, either from a text or from an existing message to be forwarded.
 * Both methods pass the Initialized gate, check their input and give the result a fresh client id;
 * nothing is sent or stored here.
 */
#include "imsdk_client/client_message_creator.h"

#include "imsdk_client/client_core.h"

#include <QUuid>

namespace orvane {

// A random UUID in its 36-character form, with hyphens but no braces.
QString newNimClientId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

ClientMessageCreator::ClientMessageCreator(ClientCore &client) : client_(client) {}

QCoro::Task<NimResult<NimMessage>> ClientMessageCreator::createTextMessage(QString text)
{
    const ClientCall call = co_await client_.enter(NimOp::CreateTextMessage, ClientGate::Initialized);
    if (!call.proceed())
        co_return call.refuse<NimMessage>();
    // Only a text of length zero is refused; a single space passes.
    if (text.isEmpty())
        co_return NimResult<NimMessage>::failure(nimcode::kParameterInvalid, QStringLiteral("text is empty"));
    NimMessage message;
    message.messageType = NimMessageType::Text;
    message.messageClientId = newNimClientId();
    message.text = text;
    co_return call.finish(NimResult<NimMessage>::success(message));
}

QCoro::Task<NimResult<NimMessage>> ClientMessageCreator::createForwardMessage(NimMessage message)
{
    const ClientCall call = co_await client_.enter(NimOp::CreateForwardMessage, ClientGate::Initialized);
    if (!call.proceed())
        co_return call.refuse<NimMessage>();
    if (message.messageType == NimMessageType::Notification || message.messageType == NimMessageType::Tip
        || message.messageType == NimMessageType::Invalid) {
        co_return NimResult<NimMessage>::failure(nimcode::kParameterInvalid,
                                                 QStringLiteral("this message cannot be forwarded"));
    }
    // Starts from an empty message and carries over the content only, so fields not named here
    // keep their defaults instead of tying the copy to its source. Forwarding a text "hi" gives a
    // message with the same type and text but another client id; reusing the id would make the two
    // indistinguishable to lookups by client id.
    NimMessage copy;
    copy.messageType = message.messageType;
    copy.messageClientId = newNimClientId();
    copy.text = message.text;
    copy.attachment = message.attachment;
    copy.serverExtension = message.serverExtension;
    copy.attachmentUploadState = message.attachmentUploadState;
    co_return call.finish(NimResult<NimMessage>::success(copy));
}

} // namespace orvane
