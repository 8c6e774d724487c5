/*
 * Carries out message operations for one client against two stores: the in-process service and the
 * client's local database. A call first passes client_.enter(), asking for a connection when the
 * service is needed and only for a signed-in account when local data can do. Changes go to the
 * service first and are repeated locally only once it has agreed, so a refusal does not leave the
 * local history ahead of it. Whenever a local change touches a conversation, publishLocal() passes
 * that conversation on. Voice transcription and collections use the service without touching the
 * local database.
 */
#include "imsdk_standin/standin_message_service.h"

#include "imsdk_standin/im_service_side.h"
#include "imsdk/nim_conversation.h"
#include "imsdk_standin/service_collections.h"
#include "imsdk_standin/service_files.h"
#include "imsdk_standin/service_messages.h"
#include "imsdk_standin/standin_client.h"
#include "imsdk_standin/standin_local_db.h"

#include <QFile>

namespace orvane {

namespace {
using StandInMessageList = QList<NimMessage>;

// True only when the id splits properly and its owner part is this account; a malformed id counts
// as not owned. Local reads and clears use it because there is no service answer to catch a wrong
// id.
bool standInOwnConversation(const QString &account, const QString &conversationId)
{
    const auto parts = splitNimConversationId(conversationId);
    return parts && parts->ownerId == account;
}
} // namespace

StandInMessageService::StandInMessageService(StandInClient &client) : client_(client) {}

// sendMessage() calls this when the service refuses a message; a send stopped at the gate returns
// earlier and leaves no entry here. The message is a copy, so filling it in does not alter the
// caller's.
void StandInMessageService::keepFailedSend(NimMessage message, const QString &conversationId)
{
    // A refused send stays in the local history as failed, as a sender expects to see it.
    const auto parts = splitNimConversationId(conversationId);
    // Without a valid conversation of this account there is no history to put the message in, and
    // without a client id it could not be found again, so nothing is stored.
    if (!parts || parts->ownerId != client_.account() || message.messageClientId.isEmpty())
        return;
    message.conversationId = conversationId;
    message.conversationType = parts->type;
    message.senderId = client_.account();
    message.receiverId = parts->targetId;
    // The service did not accept the message, so it must not carry a server id, not even one left
    // from an earlier use of the same object. The time comes from the client's clock for the same
    // reason.
    message.messageServerId.clear();
    message.isSelf = true;
    message.createTime = client_.nowMs();
    message.sendingState = NimMessageSendingState::Failed;
    // The returned flag tells whether storing the message created its conversation, and
    // publishLocal() needs it to tell a new conversation from a changed one.
    const auto [conversation, created] = client_.db().noteMessage(message, false);
    client_.publishLocal(conversation, created);
}

QCoro::Task<NimResult<NimSendMessageResult>> StandInMessageService::sendMessage(NimMessage message,
                                                                                QString conversationId)
{
    using Answer = NimResult<NimSendMessageResult>;
    const StandInCall call = co_await client_.enter(NimOp::SendMessage, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<NimSendMessageResult>();
    const auto sent = client_.service().messages().send(client_.account(), client_.clientId(), conversationId, message);
    if (!sent.ok()) {
        keepFailedSend(message, conversationId);
        co_return Answer::failure(sent.code, sent.desc.value_or(QString()));
    }
    // What is stored and returned is the service's version of the message, not the caller's
    // argument, so both sides hold the same data.
    const auto [conversation, created] = client_.db().noteMessage(*sent.data, false);
    client_.publishLocal(conversation, created);
    co_return call.finish(Answer::success(NimSendMessageResult{*sent.data}));
}

QCoro::Task<NimResult<QList<NimMessage>>> StandInMessageService::getMessageList(NimMessageListOption option)
{
    using Answer = NimResult<StandInMessageList>;
    // The gate follows the source: a purely local read works without a connection, while a read
    // from the service needs one.
    const StandInCall call = co_await client_.enter(
        NimOp::GetMessageList, option.onlyLocal ? StandInGate::SignedIn : StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<StandInMessageList>();
    // The service gets the option as it is. The id and limit checks below guard only the local
    // query.
    if (!option.onlyLocal)
        co_return call.finish(client_.service().messages().query(client_.account(), option));
    if (!standInOwnConversation(client_.account(), option.conversationId))
        co_return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("invalid conversation id"));
    // Both ends are allowed: 1 and 100 pass, 0 and 101 are refused.
    if (option.limit < 1 || option.limit > 100)
        co_return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("limit must be 1 to 100"));
    co_return call.finish(Answer::success(client_.db().query(option)));
}

QCoro::Task<NimResult<QList<NimMessage>>> StandInMessageService::getMessageListByIds(QStringList messageClientIds)
{
    using Answer = NimResult<StandInMessageList>;
    const StandInCall call = co_await client_.enter(NimOp::GetMessageListByIds, StandInGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<StandInMessageList>();
    StandInMessageList found;
    // Results keep the order of the ids asked for. Unknown ids are skipped without an error, so
    // the list can be shorter than the request, and an id given twice yields its message twice.
    for (const QString &id : messageClientIds) {
        if (auto message = client_.db().findByClientId(id))
            found.append(*message);
    }
    co_return call.finish(Answer::success(found));
}

QCoro::Task<NimResult<QList<NimMessage>>> StandInMessageService::getMessageListByRefers(QList<NimMessageRefer> refers)
{
    using Answer = NimResult<StandInMessageList>;
    const StandInCall call = co_await client_.enter(NimOp::GetMessageListByRefers, StandInGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<StandInMessageList>();
    StandInMessageList found;
    for (const NimMessageRefer &refer : refers) {
        // The local copy wins. The service is asked only for messages missing locally and only
        // while connected, so without a connection the call still succeeds with whatever is held.
        // Messages fetched this way are not added to the local database here.
        if (auto local = client_.db().find(refer)) {
            found.append(*local);
        } else if (client_.connected()) {
            if (auto remote = client_.service().messages().find(client_.account(), refer))
                found.append(*remote);
        }
    }
    co_return call.finish(Answer::success(found));
}

QCoro::Task<NimStatus> StandInMessageService::revokeMessage(NimMessage message)
{
    const StandInCall call = co_await client_.enter(NimOp::RevokeMessage, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    // The service decides whether the revoke is allowed; on failure the method returns before the
    // local copy is touched.
    const NimStatus revoked = client_.service().messages().revoke(client_.account(), client_.clientId(), message);
    if (!revoked.ok())
        co_return revoked;
    // An empty result means there is no conversation change to publish, which is not an error.
    if (auto changed = client_.db().revokeMessage(message.refer(), client_.account()))
        client_.publishLocal(*changed, false);
    co_return call.finish(revoked);
}

QCoro::Task<NimStatus> StandInMessageService::deleteMessage(NimMessage message, std::optional<QString> serverExtension,
                                                            bool onlyDeleteLocal)
{
    Q_UNUSED(serverExtension);
    // Deleting only the local copy needs no connection, so it asks just for a signed-in account.
    const StandInCall call = co_await client_.enter(
        NimOp::DeleteMessage, onlyDeleteLocal ? StandInGate::SignedIn : StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    if (!onlyDeleteLocal) {
        // Removal on the service comes first: if it fails, the local copy stays and the two
        // histories still agree.
        const NimStatus removed = client_.service().messages().removeFor(client_.account(), client_.clientId(), message);
        if (!removed.ok())
            co_return removed;
    }
    // Two separate answers come back: found says whether the message was held, and the return
    // value carries a conversation to publish, if there is one.
    bool found = false;
    const auto changed = client_.db().removeMessage(message.refer(), &found);
    // A missing local copy is an error only for a local-only delete. After a successful removal on
    // the service the goal is met, even if this client never held the message.
    if (onlyDeleteLocal && !found)
        co_return NimStatus::failure(nimcode::kNotFound, QStringLiteral("message not found"));
    if (changed)
        client_.publishLocal(*changed, false);
    co_return call.finish(nimOk());
}

QCoro::Task<NimResult<NimModifyMessageResult>> StandInMessageService::modifyMessage(NimMessage message,
                                                                                    NimModifyMessageParams params)
{
    const StandInCall call = co_await client_.enter(NimOp::ModifyMessage, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<NimModifyMessageResult>();
    auto modified = client_.service().messages().modify(client_.account(), client_.clientId(), message, params);
    if (!modified.ok())
        co_return modified;
    // A successful answer may come without a message. The local copy then stays as it is, and the
    // caller still receives the full result.
    if (modified.data->message) {
        if (auto changed = client_.db().modifyMessage(*modified.data->message))
            client_.publishLocal(*changed, false);
    }
    co_return call.finish(modified);
}

QCoro::Task<NimStatus> StandInMessageService::clearHistoryMessage(NimClearHistoryOption option)
{
    // The service is involved only in mode All with at least one of the two flags set. For
    // example, All with deleteRoam false and onlineSync true reaches it, while All with both
    // false, or another mode with both true, clears only local data.
    const bool reachesService = option.clearMode == NimClearHistoryMode::All && (option.deleteRoam || option.onlineSync);
    const StandInCall call = co_await client_.enter(
        NimOp::ClearHistoryMessage, reachesService ? StandInGate::Connected : StandInGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    // Checked for both paths, before anything is cleared on either side.
    if (!standInOwnConversation(client_.account(), option.conversationId))
        co_return NimStatus::failure(nimcode::kParameterInvalid, QStringLiteral("invalid conversation id"));
    if (reachesService) {
        const NimStatus cleared = client_.service().messages().clearHistory(client_.account(), client_.clientId(), option);
        if (!cleared.ok())
            co_return cleared;
    }
    // Local messages are cleared in both cases, but only after the service, where involved, has
    // agreed.
    if (auto changed = client_.db().clearMessages(option.conversationId))
        client_.publishLocal(*changed, false);
    co_return call.finish(nimOk());
}

QCoro::Task<NimResult<QString>> StandInMessageService::voiceToText(NimVoiceToTextParams params)
{
    using Answer = NimResult<QString>;
    const StandInCall call = co_await client_.enter(NimOp::VoiceToText, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<QString>();
    QByteArray audio;
    // The URL takes precedence: if both sources are given the path is ignored, and an unknown URL
    // fails without falling back to the path.
    if (params.voiceUrl && !params.voiceUrl->isEmpty()) {
        const ServiceFiles::File *file = client_.service().files().find(*params.voiceUrl);
        if (!file)
            co_return Answer::failure(nimcode::kNotFound, QStringLiteral("voice file not found"));
        audio = file->bytes;
    } else if (params.voicePath && !params.voicePath->isEmpty()) {
        QFile file(*params.voicePath);
        if (!file.open(QIODevice::ReadOnly))
            co_return Answer::failure(nimcode::kNotFound, QStringLiteral("voice file not found"));
        audio = file.readAll();
    } else {
        co_return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("no voice given"));
    }
    // The transcript is looked up from the audio bytes alone, so the same recording gives the same
    // lookup whether it came by URL or by path.
    const auto text = client_.service().files().transcript(audio);
    if (!text)
        co_return Answer::failure(nimcode::kNotFound, QStringLiteral("no speech recognised"));
    co_return call.finish(Answer::success(*text));
}

QCoro::Task<NimResult<NimCollection>> StandInMessageService::addCollection(NimAddCollectionParams params)
{
    using Answer = NimResult<NimCollection>;
    const StandInCall call = co_await client_.enter(NimOp::AddCollection, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<NimCollection>();
    if (params.collectionData.isEmpty())
        co_return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("collection data is empty"));
    // The creation time passed to the service is taken from the client's clock.
    co_return call.finish(
        Answer::success(client_.service().collections().add(client_.account(), params, client_.nowMs())));
}

} // namespace orvane
