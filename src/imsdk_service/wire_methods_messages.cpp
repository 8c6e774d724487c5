/*
 * Serves the message requests of a signed-in session, together with speech recognition and the
 * adding of collections. A handler that works on a conversation reads its params, checks that the
 * conversation id belongs to call.account, and only then calls messages(). Requests that act on a
 * stored message share wireOwnMessage for this. Calls that change messages also pass the client
 * id, so the service knows which login of the account made the change. Voice requests follow
 * another path, since their sound comes from a stored file or from the request itself.
 */
#include "imsdk_service/wire_methods.h"

#include "imsdk/nim_codes.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_collections.h"
#include "imsdk_service/service_file_access.h"
#include "imsdk_service/service_files.h"
#include "imsdk_service/service_messages.h"

#include <QByteArray>

namespace orvane {

namespace {

WireAnswer wireForeignMessage() { return wireForbidden(QStringLiteral("conversation of another account")); }

WireAnswer wireMessagesSend(const WireCall &call)
{
    QString conversationId;
    NimMessage message;
    if (!wireNeed(call.params, "conversationId", conversationId) || !wireNeed(call.params, "message", message))
        return wireBadParams();
    if (!wireOwnsConversation(call.account, conversationId))
        return wireForeignMessage();
    return wireAnswerOf(call.service.messages().send(call.account, call.clientId, conversationId, std::move(message)));
}

WireAnswer wireMessagesQuery(const WireCall &call)
{
    NimMessageListOption option;
    if (!wireNeed(call.params, "option", option))
        return wireBadParams();
    // The id is checked inside the option that goes on to the service, so the check and the query
    // cannot speak of different conversations.
    if (!wireOwnsConversation(call.account, option.conversationId))
        return wireForeignMessage();
    return wireAnswerOf(call.service.messages().query(call.account, option));
}

WireAnswer wireMessagesFind(const WireCall &call)
{
    NimMessageRefer refer;
    if (!wireNeed(call.params, "refer", refer))
        return wireBadParams();
    if (!wireOwnsConversation(call.account, refer.conversationId))
        return wireForeignMessage();
    const auto found = call.service.messages().find(call.account, refer);
    // Reached only for a conversation of the account, so "not found" tells nothing about the
    // conversations of others.
    if (!found)
        return WireAnswer::failure(nimcode::kNotFound, QStringLiteral("message not found"));
    return WireAnswer::success(toWire(*found));
}

// Reads "message" of a request that acts on a stored message of the account.
std::optional<WireAnswer> wireOwnMessage(const WireCall &call, NimMessage &message)
{
    if (!wireNeed(call.params, "message", message))
        return wireBadParams();
    // Only the conversation id is checked here; the rest of the message goes on to messages() as
    // the client sent it.
    if (!wireOwnsConversation(call.account, message.conversationId))
        return wireForeignMessage();
    return std::nullopt;
}

WireAnswer wireMessagesRevoke(const WireCall &call)
{
    NimMessage message;
    if (auto refused = wireOwnMessage(call, message))
        return *refused;
    return wireAnswerOf(call.service.messages().revoke(call.account, call.clientId, message));
}

WireAnswer wireMessagesDelete(const WireCall &call)
{
    NimMessage message;
    if (auto refused = wireOwnMessage(call, message))
        return *refused;
    return wireAnswerOf(call.service.messages().removeFor(call.account, call.clientId, message));
}

WireAnswer wireMessagesModify(const WireCall &call)
{
    NimMessage message;
    NimModifyMessageParams params;
    // The message is checked before "params" is read, so a message from a foreign conversation is
    // answered as forbidden even when the changes are malformed too.
    if (auto refused = wireOwnMessage(call, message))
        return *refused;
    if (!wireNeed(call.params, "params", params))
        return wireBadParams();
    return wireAnswerOf(call.service.messages().modify(call.account, call.clientId, message, params));
}

WireAnswer wireMessagesClearHistory(const WireCall &call)
{
    NimClearHistoryOption option;
    if (!wireNeed(call.params, "option", option))
        return wireBadParams();
    if (!wireOwnsConversation(call.account, option.conversationId))
        return wireForeignMessage();
    return wireAnswerOf(call.service.messages().clearHistory(call.account, call.clientId, option));
}

// Collects the sound as raw bytes from one of two sources and hands them to the same recogniser.
// Both members may be missing on their own, but one of them must hold something.
WireAnswer wireMessagesVoiceToText(const WireCall &call)
{
    QString url;
    QString audioText;
    if (!wireMay(call.params, "url", url) || !wireMay(call.params, "audio", audioText))
        return wireBadParams();
    QByteArray audio;
    // The url wins: when both members are sent, the audio text is not even decoded.
    if (!url.isEmpty()) {
        // The same rule as a download: a voice message's words are for who may hear it.
        const ServiceFiles::File *file = fileForAccount(call.service, call.account, url);
        if (!file)
            return WireAnswer::failure(nimcode::kNotFound, QStringLiteral("voice file not found"));
        audio = file->bytes;
    } else if (!audioText.isEmpty()) {
        // Strict decoding: "QUJD" gives the three bytes of "ABC", while "QU*D" is refused as a
        // whole. Without the abort option Qt would skip the wrong character and the recogniser
        // would get damaged sound.
        auto decoded = QByteArray::fromBase64Encoding(audioText.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return wireBadParams();
        audio = *decoded;
    } else {
        return WireAnswer::failure(nimcode::kParameterInvalid, QStringLiteral("no voice given"));
    }
    const auto text = call.service.files().transcript(audio);
    // Recognition that yields no text is a failure with its own description, so the client can
    // tell it from a voice file that was not found.
    if (!text)
        return WireAnswer::failure(nimcode::kNotFound, QStringLiteral("no speech recognised"));
    return WireAnswer::success(toWire(*text));
}

WireAnswer wireCollectionsAdd(const WireCall &call)
{
    NimAddCollectionParams params;
    if (!wireNeed(call.params, "params", params))
        return wireBadParams();
    // An empty collection is refused before add is called, so nothing is stored for it.
    if (params.collectionData.isEmpty())
        return WireAnswer::failure(nimcode::kParameterInvalid, QStringLiteral("collection data is empty"));
    // The time handed over is the service's clock, not one sent by the client.
    return WireAnswer::success(toWire(call.service.collections().add(call.account, params, call.service.nowMs())));
}

} // namespace

// The session finds a handler by the name in the first column, so a new handler cannot be reached
// until it has a row here.
WireMethods wireMessageMethods()
{
    return {
        {"messages.send", NimOp::SendMessage, wireMessagesSend},
        {"messages.query", NimOp::GetMessageList, wireMessagesQuery},
        {"messages.find", NimOp::GetMessageListByRefers, wireMessagesFind},
        {"messages.revoke", NimOp::RevokeMessage, wireMessagesRevoke},
        {"messages.delete", NimOp::DeleteMessage, wireMessagesDelete},
        {"messages.modify", NimOp::ModifyMessage, wireMessagesModify},
        {"messages.clearHistory", NimOp::ClearHistoryMessage, wireMessagesClearHistory},
        {"messages.voiceToText", NimOp::VoiceToText, wireMessagesVoiceToText},
        {"collections.add", NimOp::AddCollection, wireCollectionsAdd},
    };
}

} // namespace orvane
