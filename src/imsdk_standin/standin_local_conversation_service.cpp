/*
 * Serves conversation calls from the signed-in account's local database, without asking the
 * service side for data. Each call awaits enter() with the SignedIn gate, checks its arguments,
 * and then reads or changes the database. Changes are stored first and published through the
 * client afterwards, because the published unread total is computed from the database. Records
 * come out of the database as copies, so an edit counts only once it is put back.
 */
#include "imsdk_standin/standin_local_conversation_service.h"

#include "imsdk_standin/standin_client.h"
#include "imsdk_standin/standin_cloud_conversation_service.h"
#include "imsdk_standin/standin_local_db.h"

namespace orvane {

namespace {
QString standInLocalMissingText() { return QStringLiteral("conversation not exist"); }
} // namespace

StandInLocalConversationService::StandInLocalConversationService(StandInClient &client) : client_(client) {}

QCoro::Task<NimResult<NimConversationPage>> StandInLocalConversationService::getConversationList(qint64 offset, int limit)
{
    using Answer = NimResult<NimConversationPage>;
    // SignedIn, not Connected, lets these calls work while offline, and the frequency limit, which
    // applies to Connected calls alone, does not count them.
    const StandInCall call = co_await client_.enter(NimOp::LocalGetConversationList, StandInGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<NimConversationPage>();
    if (offset < 0 || limit < 1)
        co_return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("invalid offset or limit"));
    // The list is already sorted by the database, so the offset counts positions in display order.
    co_return call.finish(Answer::success(nimConversationPageOf(client_.db().conversations(), offset, limit)));
}

QCoro::Task<NimResult<NimConversation>> StandInLocalConversationService::getConversation(QString conversationId)
{
    using Answer = NimResult<NimConversation>;
    const StandInCall call = co_await client_.enter(NimOp::LocalGetConversation, StandInGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<NimConversation>();
    const auto found = client_.db().conversation(conversationId);
    if (!found)
        co_return Answer::failure(nimcode::kConversationNotFound, standInLocalMissingText());
    co_return call.finish(Answer::success(*found));
}

QCoro::Task<NimResult<NimConversation>> StandInLocalConversationService::createConversation(QString conversationId)
{
    using Answer = NimResult<NimConversation>;
    const StandInCall call = co_await client_.enter(NimOp::LocalCreateConversation, StandInGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<NimConversation>();
    const auto parts = splitNimConversationId(conversationId);
    // The id itself names its owner, and a conversation owned by another account must not enter
    // this account's table.
    if (!parts || parts->ownerId != client_.account())
        co_return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("invalid conversation id"));
    // Needed because putConversation() overwrites silently: without it, creating twice would wipe
    // the unread count, stick-top flag and last message.
    if (client_.db().conversation(conversationId))
        co_return Answer::failure(nimcode::kAlreadyExists, QStringLiteral("conversation already exists"));
    NimConversation created;
    created.conversationId = conversationId;
    created.type = parts->type;
    created.createTime = client_.nowMs();
    created.updateTime = created.createTime;
    client_.db().putConversation(created);
    client_.publishLocal(created, true);
    co_return call.finish(Answer::success(created));
}

QCoro::Task<NimStatus> StandInLocalConversationService::deleteConversation(QString conversationId, bool clearMessage)
{
    const StandInCall call = co_await client_.enter(NimOp::LocalDeleteConversation, StandInGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    if (!client_.db().removeConversation(conversationId))
        co_return NimStatus::failure(nimcode::kConversationNotFound, standInLocalMissingText());
    // Messages live apart from the conversation record. Without clearMessage they stay in the
    // database and can still be queried by conversation id.
    if (clearMessage)
        client_.db().clearMessages(conversationId);
    client_.publishLocalDeleted({conversationId});
    co_return call.finish(nimOk());
}

QCoro::Task<NimStatus> StandInLocalConversationService::stickTopConversation(QString conversationId, bool stickTop)
{
    const StandInCall call = co_await client_.enter(NimOp::LocalStickTopConversation, StandInGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    auto found = client_.db().conversation(conversationId);
    if (!found)
        co_return NimStatus::failure(nimcode::kConversationNotFound, standInLocalMissingText());
    // Only the flag changes; updateTime stays, as pinning is not new activity in the conversation.
    found->stickTop = stickTop;
    client_.db().putConversation(*found);
    client_.publishLocal(*found, false);
    co_return call.finish(nimOk());
}

// Sets the unread count to zero and returns the time of reading. Listeners get the read time
// first, then the changed conversation and the new total.
QCoro::Task<NimResult<qint64>> StandInLocalConversationService::markConversationRead(QString conversationId)
{
    const StandInCall call = co_await client_.enter(NimOp::LocalMarkConversationRead, StandInGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<qint64>();
    auto found = client_.db().conversation(conversationId);
    if (!found)
        co_return NimResult<qint64>::failure(nimcode::kConversationNotFound, standInLocalMissingText());
    found->unreadCount = 0;
    client_.db().putConversation(*found);
    const qint64 readTime = client_.nowMs();
    // Emitted by this object itself, whereas the conversation and total signals go through the
    // stream registered with the client.
    Q_EMIT conversationReadTimeUpdated(conversationId, readTime);
    client_.publishLocal(*found, false);
    co_return call.finish(NimResult<qint64>::success(readTime));
}

QCoro::Task<NimStatus> StandInLocalConversationService::clearUnreadCountByIds(QStringList conversationIds)
{
    const StandInCall call = co_await client_.enter(NimOp::LocalClearUnreadCountByIds, StandInGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    if (conversationIds.isEmpty())
        co_return NimStatus::failure(nimcode::kParameterInvalid, QStringLiteral("no conversation ids"));
    // A first pass looks up every id before anything is changed, so one unknown id fails the whole
    // call. Given A and B with B missing, A keeps its unread count and no signal is sent.
    for (const QString &id : conversationIds) {
        if (!client_.db().conversation(id))
            co_return NimStatus::failure(nimcode::kConversationNotFound, standInLocalMissingText());
    }
    for (const QString &id : conversationIds) {
        auto found = client_.db().conversation(id);
        found->unreadCount = 0;
        client_.db().putConversation(*found);
        // Listeners hear of each conversation in turn, with an interim total. If A has 3 unread, B
        // has 2 and the others none, the totals sent are 2 and then 0. An id listed twice is
        // published twice.
        client_.publishLocal(*found, false);
    }
    co_return call.finish(nimOk());
}

QCoro::Task<NimResult<int>> StandInLocalConversationService::getTotalUnreadCount()
{
    const StandInCall call = co_await client_.enter(NimOp::LocalGetTotalUnreadCount, StandInGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<int>();
    co_return call.finish(NimResult<int>::success(client_.db().totalUnread()));
}

} // namespace orvane
