/*
 * Answers conversation calls from the signed-in account's local database, without a request to the
 * service. Every operation first awaits enter(), which gives it its turn and may refuse it, then
 * checks its arguments, then reads or writes the database. Changes are made by copying a row out,
 * editing the copy, putting it back and publishing it. Successful answers pass through finish(),
 * which may put a scripted success code in place of the usual one. The gate is SignedIn rather
 * than Connected, so the calls do not demand a live link.
 */
#include "imsdk_client/client_local_conversation_service.h"

#include "imsdk_client/client_core.h"
#include "imsdk_client/client_cloud_conversation_service.h"
#include "imsdk_client/client_local_db.h"

namespace orvane {

namespace {
QString localLocalMissingText() { return QStringLiteral("conversation not exist"); }
} // namespace

ClientLocalConversationService::ClientLocalConversationService(ClientCore &client) : client_(client) {}

QCoro::Task<NimResult<NimConversationPage>> ClientLocalConversationService::getConversationList(qint64 offset, int limit)
{
    using Answer = NimResult<NimConversationPage>;
    const ClientCall call = co_await client_.enter(NimOp::LocalGetConversationList, ClientGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<NimConversationPage>();
    // Checked only after the gate, so a call made while signed out is refused for that reason even
    // if its arguments are wrong too. A limit of 0 is an error, not an empty page.
    if (offset < 0 || limit < 1)
        co_return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("invalid offset or limit"));
    // conversations() returns the rows already sorted, so the offset counts positions in display
    // order.
    co_return call.finish(Answer::success(nimConversationPageOf(client_.db().conversations(), offset, limit)));
}

QCoro::Task<NimResult<NimConversation>> ClientLocalConversationService::getConversation(QString conversationId)
{
    using Answer = NimResult<NimConversation>;
    const ClientCall call = co_await client_.enter(NimOp::LocalGetConversation, ClientGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<NimConversation>();
    const auto found = client_.db().conversation(conversationId);
    if (!found)
        co_return Answer::failure(nimcode::kConversationNotFound, localLocalMissingText());
    co_return call.finish(Answer::success(*found));
}

QCoro::Task<NimResult<NimConversation>> ClientLocalConversationService::createConversation(QString conversationId)
{
    using Answer = NimResult<NimConversation>;
    const ClientCall call = co_await client_.enter(NimOp::LocalCreateConversation, ClientGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<NimConversation>();
    const auto parts = splitNimConversationId(conversationId);
    // The id carries its owner. One that does not parse, or that belongs to another account, is
    // turned away here before it can become a row in this account's table.
    if (!parts || parts->ownerId != client_.account())
        co_return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("invalid conversation id"));
    // An existing row is never overwritten, which would lose its unread count, last message and
    // pinned state.
    if (client_.db().conversation(conversationId))
        co_return Answer::failure(nimcode::kAlreadyExists, QStringLiteral("conversation already exists"));
    NimConversation created;
    created.conversationId = conversationId;
    created.type = parts->type;
    created.createTime = client_.nowMs();
    // Both times come from one clock reading, so a new conversation starts with them equal.
    created.updateTime = created.createTime;
    client_.db().putConversation(created);
    client_.publishLocal(created, true);
    co_return call.finish(Answer::success(created));
}

QCoro::Task<NimStatus> ClientLocalConversationService::deleteConversation(QString conversationId, bool clearMessage)
{
    const ClientCall call = co_await client_.enter(NimOp::LocalDeleteConversation, ClientGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    // An unknown id ends the call here, before any messages are cleared, even if clearMessage was
    // asked for.
    if (!client_.db().removeConversation(conversationId))
        co_return NimStatus::failure(nimcode::kConversationNotFound, localLocalMissingText());
    // The row is already gone, so clearMessages() finds none to refresh and its result can be
    // ignored. Without clearMessage the history stays stored, and the next message for this id
    // opens a new row.
    if (clearMessage)
        client_.db().clearMessages(conversationId);
    client_.publishLocalDeleted({conversationId});
    co_return call.finish(nimOk());
}

QCoro::Task<NimStatus> ClientLocalConversationService::stickTopConversation(QString conversationId, bool stickTop)
{
    const ClientCall call = co_await client_.enter(NimOp::LocalStickTopConversation, ClientGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    auto found = client_.db().conversation(conversationId);
    if (!found)
        co_return NimStatus::failure(nimcode::kConversationNotFound, localLocalMissingText());
    // The row is written and published even if the flag already had this value.
    found->stickTop = stickTop;
    client_.db().putConversation(*found);
    client_.publishLocal(*found, false);
    co_return call.finish(nimOk());
}

QCoro::Task<NimResult<qint64>> ClientLocalConversationService::markConversationRead(QString conversationId)
{
    const ClientCall call = co_await client_.enter(NimOp::LocalMarkConversationRead, ClientGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<qint64>();
    auto found = client_.db().conversation(conversationId);
    if (!found)
        co_return NimResult<qint64>::failure(nimcode::kConversationNotFound, localLocalMissingText());
    found->unreadCount = 0;
    client_.db().putConversation(*found);
    // One reading serves both the signal and the answer, so the caller and the listeners get the
    // same read time.
    const qint64 readTime = client_.nowMs();
    Q_EMIT conversationReadTimeUpdated(conversationId, readTime);
    client_.publishLocal(*found, false);
    co_return call.finish(NimResult<qint64>::success(readTime));
}

QCoro::Task<NimStatus> ClientLocalConversationService::clearUnreadCountByIds(QStringList conversationIds)
{
    const ClientCall call = co_await client_.enter(NimOp::LocalClearUnreadCountByIds, ClientGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    if (conversationIds.isEmpty())
        co_return NimStatus::failure(nimcode::kParameterInvalid, QStringLiteral("no conversation ids"));
    // All ids are checked before the first row changes, so the call does not stop halfway. Given
    // one known and one unknown id, it fails and the known conversation keeps its count.
    for (const QString &id : conversationIds) {
        if (!client_.db().conversation(id))
            co_return NimStatus::failure(nimcode::kConversationNotFound, localLocalMissingText());
    }
    for (const QString &id : conversationIds) {
        auto found = client_.db().conversation(id);
        found->unreadCount = 0;
        client_.db().putConversation(*found);
        client_.publishLocal(*found, false);
    }
    co_return call.finish(nimOk());
}

QCoro::Task<NimResult<int>> ClientLocalConversationService::getTotalUnreadCount()
{
    const ClientCall call = co_await client_.enter(NimOp::LocalGetTotalUnreadCount, ClientGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<int>();
    // Added up from the rows on each call, so there is no separate counter to keep in step. Muted
    // conversations count too.
    co_return call.finish(NimResult<int>::success(client_.db().totalUnread()));
}

} // namespace orvane

#include "moc_client_local_conversation_service.cpp"
