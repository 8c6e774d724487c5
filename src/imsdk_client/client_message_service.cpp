/*
 * Carries out the message calls of one client against the service and the local database. Each
 * public call first awaits client_.enter() with the gate it needs and returns call.refuse() when
 * that does not let it proceed. Calls that change messages ask the service first, unless the
 * request is local only, and touch client_.db() after it has agreed; the conversation that the
 * database reports as changed then goes to publishLocal(). A failed send is the exception, as it
 * is written to the database too. The services share no state here beyond the ClientCore behind
 * client_.
 */
#include "imsdk_client/client_message_service.h"

#include "imsdk/nim_conversation.h"
#include "imsdk_client/client_answer.h"
#include "imsdk_client/client_core.h"
#include "imsdk_client/client_local_db.h"

#include <QFile>

namespace orvane {

namespace {
using ClientMessageList = QList<NimMessage>;

// Base64 grows it by a third: this still fits one frame.
constexpr qsizetype kVoiceClipMaxBytes = 512 * 1024;

// An id that cannot be split yields false just like one owned by another account, so callers need
// a single check before they use the id on the signed-in account's database.
bool localOwnConversation(const QString &account, const QString &conversationId)
{
    const auto parts = splitNimConversationId(conversationId);
    return parts && parts->ownerId == account;
}
} // namespace

ClientMessageService::ClientMessageService(ClientCore &client) : client_(client) {}

// Reached from sendMessage() only after the service's answer was a failure; a send stopped at the
// gate is not recorded. The message is taken by value because nearly all its identifying fields
// are overwritten below, while the caller's copy stays as it was.
void ClientMessageService::keepFailedSend(NimMessage message, const QString &conversationId)
{
    // A refused send stays in the local history as failed, as a sender expects to see it.
    const auto parts = splitNimConversationId(conversationId);
    // The client id is the one id left on a failed message, as the server id is cleared below, so
    // a message without it is not stored. The same goes for a conversation id that does not split
    // or belongs to another account: the caller still gets the failure, but no local trace
    // remains.
    if (!parts || parts->ownerId != client_.account() || message.messageClientId.isEmpty())
        return;
    // Conversation, sender and receiver are derived from the conversation id and the signed-in
    // account, whatever the caller had filled in, so the stored copy agrees with the conversation
    // it is listed under.
    message.conversationId = conversationId;
    message.conversationType = parts->type;
    message.senderId = client_.account();
    message.receiverId = parts->targetId;
    // A message that is sent again may still carry a server id from before; the failed copy must
    // not point to a message on the service.
    message.messageServerId.clear();
    message.isSelf = true;
    // No stored message came back from the service to take a time from, so the client's own clock
    // supplies it.
    message.createTime = client_.nowMs();
    message.sendingState = NimMessageSendingState::Failed;
    // The write comes first because publishLocal() needs its outcome: the conversation as it now
    // stands and whether this message created it.
    const auto [conversation, created] = client_.db().noteMessage(message, false);
    client_.publishLocal(conversation, created);
}

QCoro::Task<NimResult<NimSendMessageResult>> ClientMessageService::sendMessage(NimMessage message,
                                                                                QString conversationId)
{
    using Answer = NimResult<NimSendMessageResult>;
    const ClientCall call = co_await client_.enter(NimOp::SendMessage, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<NimSendMessageResult>();
    // toWire() builds a separate JSON value, so moving req into the request leaves message intact
    // for keepFailedSend().
    Json req{{"conversationId", conversationId.toStdString()}, {"message", toWire(message)}};
    const WireAnswer answer = co_await client_.request(
        QStringLiteral("messages.send"),
        std::move(req));
    const auto sent = nimAnswerOf<NimMessage>(answer);
    // The failure goes back with the service's code, and a missing description becomes an empty
    // string. The local copy is written before the return, so the failed message is already in the
    // database when the caller resumes.
    if (!sent.ok()) {
        keepFailedSend(message, conversationId);
        co_return Answer::failure(sent.code, sent.desc.value_or(QString()));
    }
    // What is stored and returned is the message from the answer, not the one passed in, so values
    // set by the service replace the caller's.
    const auto [conversation, created] = client_.db().noteMessage(*sent.data, false);
    client_.publishLocal(conversation, created);
    co_return call.finish(Answer::success(NimSendMessageResult{*sent.data}));
}

// The option picks one source and the two are not merged: either the service's answer is returned
// as it is, without being stored here, or the local database is queried. The checks on
// conversation and limit below guard the local query only.
QCoro::Task<NimResult<QList<NimMessage>>> ClientMessageService::getMessageList(NimMessageListOption option)
{
    using Answer = NimResult<ClientMessageList>;
    // A local read needs a signed-in account to choose the database but no link, so history stays
    // readable while the connection is down.
    const ClientCall call = co_await client_.enter(
        NimOp::GetMessageList, option.onlyLocal ? ClientGate::SignedIn : ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<ClientMessageList>();
    if (!option.onlyLocal) {
        Json req{{"option", toWire(option)}};
        co_return call.finish(nimAnswerOf<ClientMessageList>(
            co_await client_.request(QStringLiteral("messages.query"), std::move(req))));
    }
    if (!localOwnConversation(client_.account(), option.conversationId))
        co_return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("invalid conversation id"));
    // Both ends are included: 1 and 100 pass, 0 and 101 are refused.
    if (option.limit < 1 || option.limit > 100)
        co_return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("limit must be 1 to 100"));
    co_return call.finish(Answer::success(client_.db().query(option)));
}

// Ids without a local message are skipped without an error, so the result can be shorter than the
// input and positions need not match. With ids a, b, c and b unknown, c's message is at index 1. A
// repeated id yields its message twice, and an empty list succeeds with an empty result.
QCoro::Task<NimResult<QList<NimMessage>>> ClientMessageService::getMessageListByIds(QStringList messageClientIds)
{
    using Answer = NimResult<ClientMessageList>;
    const ClientCall call = co_await client_.enter(NimOp::GetMessageListByIds, ClientGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<ClientMessageList>();
    ClientMessageList found;
    for (const QString &id : messageClientIds) {
        if (auto message = client_.db().findByClientId(id))
            found.append(*message);
    }
    co_return call.finish(Answer::success(found));
}

// Looks in the local database first and asks the service just for what is missing, one request
// after another, which keeps the order of the input. Being signed in is enough: without a link,
// refers that are not found locally are left out.
QCoro::Task<NimResult<QList<NimMessage>>> ClientMessageService::getMessageListByRefers(QList<NimMessageRefer> refers)
{
    using Answer = NimResult<ClientMessageList>;
    const ClientCall call = co_await client_.enter(NimOp::GetMessageListByRefers, ClientGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<ClientMessageList>();
    ClientMessageList found;
    // The list is a by-value parameter held in the coroutine frame, so refer stays valid while the
    // loop is suspended in a request.
    for (const NimMessageRefer &refer : refers) {
        if (auto local = client_.db().find(refer)) {
            found.append(*local);
        } else if (client_.connected()) {
            // The connection is tested again for each missing refer, since it can drop during an
            // earlier request. A failed lookup is passed over and the call still succeeds; a
            // message found this way is not written to the database.
            Json req{{"refer", toWire(refer)}};
            const auto remote = nimAnswerOf<NimMessage>(
                co_await client_.request(QStringLiteral("messages.find"), std::move(req)));
            if (remote.ok())
                found.append(*remote.data);
        }
    }
    co_return call.finish(Answer::success(found));
}

QCoro::Task<NimStatus> ClientMessageService::revokeMessage(NimMessage message)
{
    const ClientCall call = co_await client_.enter(NimOp::RevokeMessage, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    Json req{{"message", toWire(message)}};
    const NimStatus revoked =
        nimStatusOf(co_await client_.request(QStringLiteral("messages.revoke"), std::move(req)));
    // Leaving here keeps the local message unrevoked, so the database does not run ahead of the
    // service.
    if (!revoked.ok())
        co_return revoked;
    // An empty result means there is no changed conversation to publish. The false takes the place
    // of the created flag used when sending, as a revoke creates no conversation.
    if (auto changed = client_.db().revokeMessage(message.refer(), client_.account()))
        client_.publishLocal(*changed, false);
    co_return call.finish(revoked);
}

QCoro::Task<NimStatus> ClientMessageService::deleteMessage(NimMessage message, std::optional<QString> serverExtension,
                                                            bool onlyDeleteLocal)
{
    Q_UNUSED(serverExtension);
    // Deleting on the service needs the link; a local delete works offline.
    const ClientCall call = co_await client_.enter(
        NimOp::DeleteMessage, onlyDeleteLocal ? ClientGate::SignedIn : ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    if (!onlyDeleteLocal) {
        Json req{{"message", toWire(message)}};
        const NimStatus removed =
            nimStatusOf(co_await client_.request(QStringLiteral("messages.delete"), std::move(req)));
        if (!removed.ok())
            co_return removed;
    }
    // Two outcomes are kept apart: found says whether the message was there, while changed holds a
    // conversation only if there is one to publish.
    bool found = false;
    const auto changed = client_.db().removeMessage(message.refer(), &found);
    // A missing message is an error only for a local delete. After the service has removed it, a
    // message that was never held locally still counts as deleted.
    if (onlyDeleteLocal && !found)
        co_return NimStatus::failure(nimcode::kNotFound, QStringLiteral("message not found"));
    if (changed)
        client_.publishLocal(*changed, false);
    co_return call.finish(nimOk());
}

QCoro::Task<NimResult<NimModifyMessageResult>> ClientMessageService::modifyMessage(NimMessage message,
                                                                                    NimModifyMessageParams params)
{
    const ClientCall call = co_await client_.enter(NimOp::ModifyMessage, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<NimModifyMessageResult>();
    Json req{{"message", toWire(message)}, {"params", toWire(params)}};
    auto modified = nimAnswerOf<NimModifyMessageResult>(co_await client_.request(
        QStringLiteral("messages.modify"), std::move(req)));
    if (!modified.ok())
        co_return modified;
    // The service may accept the change without returning a message. The database is then left
    // alone and the result is passed on; otherwise the returned version is stored, not the
    // caller's.
    if (modified.data->message) {
        if (auto changed = client_.db().modifyMessage(*modified.data->message))
            client_.publishLocal(*changed, false);
    }
    co_return call.finish(modified);
}

QCoro::Task<NimStatus> ClientMessageService::clearHistoryMessage(NimClearHistoryOption option)
{
    // The service is involved only for mode All with at least one of the two flags set. All with
    // both flags false clears locally, and so does another mode even with deleteRoam true.
    const bool reachesService = option.clearMode == NimClearHistoryMode::All && (option.deleteRoam || option.onlineSync);
    const ClientCall call = co_await client_.enter(
        NimOp::ClearHistoryMessage, reachesService ? ClientGate::Connected : ClientGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    // Checked before the request, so an id of another account reaches neither the service nor the
    // database.
    if (!localOwnConversation(client_.account(), option.conversationId))
        co_return NimStatus::failure(nimcode::kParameterInvalid, QStringLiteral("invalid conversation id"));
    if (reachesService) {
        Json req{{"option", toWire(option)}};
        const NimStatus cleared = nimStatusOf(
            co_await client_.request(QStringLiteral("messages.clearHistory"), std::move(req)));
        if (!cleared.ok())
            co_return cleared;
    }
    // Runs for every mode, after the service has agreed where it was asked; a refusal above leaves
    // the local history whole.
    if (auto changed = client_.db().clearMessages(option.conversationId))
        client_.publishLocal(*changed, false);
    co_return call.finish(nimOk());
}

QCoro::Task<NimResult<QString>> ClientMessageService::voiceToText(NimVoiceToTextParams params)
{
    using Answer = NimResult<QString>;
    const ClientCall call = co_await client_.enter(NimOp::VoiceToText, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<QString>();
    Json request;
    // A URL wins when both are given, and an empty one counts as absent, so the path is then
    // tried.
    if (params.voiceUrl && !params.voiceUrl->isEmpty()) {
        request["url"] = params.voiceUrl->toStdString();
    } else if (params.voicePath && !params.voicePath->isEmpty()) {
        QFile file(*params.voicePath);
        if (!file.open(QIODevice::ReadOnly))
            co_return Answer::failure(nimcode::kNotFound, QStringLiteral("voice file not found"));
        // A voice clip is small; one that would not fit a frame is not speech the service takes.
        const QByteArray audio = file.read(kVoiceClipMaxBytes + 1);
        // The read asks for one byte more than allowed, which reveals an oversized file without
        // loading all of it: 524288 bytes pass, while 524289 or more are refused.
        if (audio.size() > kVoiceClipMaxBytes)
            co_return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("voice clip too large"));
        // JSON strings cannot hold arbitrary bytes, hence Base64. The largest clip, 524288 bytes,
        // becomes 699052 characters.
        request["audio"] = audio.toBase64().toStdString();
    } else {
        co_return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("no voice given"));
    }
    co_return call.finish(
        nimAnswerOf<QString>(co_await client_.request(QStringLiteral("messages.voiceToText"), std::move(request))));
}

QCoro::Task<NimResult<NimCollection>> ClientMessageService::addCollection(NimAddCollectionParams params)
{
    using Answer = NimResult<NimCollection>;
    const ClientCall call = co_await client_.enter(NimOp::AddCollection, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<NimCollection>();
    // Tested after the gate, so a call that is refused there reports that refusal even when its
    // data is empty too.
    if (params.collectionData.isEmpty())
        co_return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("collection data is empty"));
    Json req{{"params", toWire(params)}};
    co_return call.finish(nimAnswerOf<NimCollection>(
        co_await client_.request(QStringLiteral("collections.add"), std::move(req))));
}

} // namespace orvane

#include "moc_client_message_service.cpp"
