/*
 * Serves conversation calls by forwarding them to the IM service. Each call first waits in
 * ClientCore::enter, which checks initialisation, sign-in and connection, then refuses locally if
 * the cloud option is off or an argument is invalid. What remains becomes a JSON request, and the
 * wire answer is turned into a typed result or a bare status. The methods keep no table of their
 * own and emit no signals themselves. A separate helper cuts pages out of a list already in
 * memory.
 */
#include "imsdk_client/client_cloud_conversation_service.h"

#include "imsdk_client/client_answer.h"
#include "imsdk_client/client_core.h"

namespace orvane {

namespace {
// Shared by all the methods, so a refusal made here reads the same whichever call met it.
QString cloudOffText() { return QStringLiteral("cloud conversation is not enabled"); }
} // namespace

// With 45 rows, offset 40 and limit 20 give 5 rows, next offset 45 and finished true. The caller
// must pass a limit of at least 1: a limit of 0 before the end returns no rows and the same
// offset, so a loop that waits for finished would not advance.
NimConversationPage nimConversationPageOf(const QList<NimConversation> &table, qint64 offset, int limit)
{
    NimConversationPage page;
    // mid clips to the table, so an offset past the end yields an empty page instead of an
    // out-of-range read.
    page.conversationList = table.mid(offset, limit);
    // Advances by the rows actually taken, not by limit, so a short last page ends exactly at the
    // table size.
    page.offset = offset + page.conversationList.size();
    // Testing the next offset marks an exactly full last page as finished too: 40 rows read from
    // offset 20 with limit 20 reach 40, and no extra empty page is needed.
    page.finished = page.offset >= table.size();
    return page;
}

ClientCloudConversationService::ClientCloudConversationService(ClientCore &client) : client_(client) {}

// The service answers 403 itself when it keeps no cloud conversations.
bool ClientCloudConversationService::cloudOff() const { return !client_.options().enableCloudConversation; }

QCoro::Task<NimResult<NimConversationPage>> ClientCloudConversationService::getConversationList(qint64 offset, int limit)
{
    using Answer = NimResult<NimConversationPage>;
    // The gate comes first because the options read by cloudOff are set at initialisation, and
    // enter refuses a call made before that.
    const ClientCall call = co_await client_.enter(NimOp::CloudGetConversationList, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<NimConversationPage>();
    // Answered without a request, and without passing through call.finish, as are the argument
    // checks below.
    if (cloudOff())
        co_return Answer::failure(nimcode::kForbidden, cloudOffText());
    // Offset 0 is the valid start; a negative offset or a limit below 1 stops here and does not
    // reach the service.
    if (offset < 0 || limit < 1)
        co_return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("invalid offset or limit"));
    Json req{{"offset", offset}, {"limit", limit}};
    const WireAnswer answer =
        co_await client_.request(QStringLiteral("conversations.page"), std::move(req));
    // A successful answer whose data does not decode as a page becomes kServerError, so callers do
    // not receive a half-read page as a success.
    co_return call.finish(nimAnswerOf<NimConversationPage>(answer));
}

QCoro::Task<NimResult<NimConversation>> ClientCloudConversationService::getConversation(QString conversationId)
{
    using Answer = NimResult<NimConversation>;
    // The id was taken by value, so it is still valid after this suspension even if the caller's
    // string is gone.
    const ClientCall call = co_await client_.enter(NimOp::CloudGetConversation, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<NimConversation>();
    if (cloudOff())
        co_return Answer::failure(nimcode::kForbidden, cloudOffText());
    Json req{{"conversationId", conversationId.toStdString()}};
    // If the client closes during this wait, request throws NimSdkException and the code below
    // does not run.
    const WireAnswer answer = co_await client_.request(QStringLiteral("conversations.get"),
                                                       std::move(req));
    co_return call.finish(nimAnswerOf<NimConversation>(answer));
}

QCoro::Task<NimResult<NimConversation>> ClientCloudConversationService::createConversation(QString conversationId)
{
    using Answer = NimResult<NimConversation>;
    const ClientCall call = co_await client_.enter(NimOp::CloudCreateConversation, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<NimConversation>();
    if (cloudOff())
        co_return Answer::failure(nimcode::kForbidden, cloudOffText());
    Json req{{"conversationId", conversationId.toStdString()}};
    const WireAnswer answer = co_await client_.request(QStringLiteral("conversations.create"),
                                                       std::move(req));
    // The conversation returned is decoded from the service's answer; nothing is built locally
    // from the id.
    co_return call.finish(nimAnswerOf<NimConversation>(answer));
}

QCoro::Task<NimStatus> ClientCloudConversationService::deleteConversation(QString conversationId, bool clearMessage)
{
    const ClientCall call = co_await client_.enter(NimOp::CloudDeleteConversation, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    if (cloudOff())
        co_return NimStatus::failure(nimcode::kForbidden, cloudOffText());
    Json req{{"conversationId", conversationId.toStdString()}, {"clearMessage", clearMessage}};
    const WireAnswer answer = co_await client_.request(
        QStringLiteral("conversations.delete"),
        std::move(req));
    // nimStatusOf looks at the code and description alone, so any data in the answer is ignored.
    // An answer code of 0 stays 0 and is not turned into 200.
    co_return call.finish(nimStatusOf(answer));
}

QCoro::Task<NimStatus> ClientCloudConversationService::stickTopConversation(QString conversationId, bool stickTop)
{
    const ClientCall call = co_await client_.enter(NimOp::CloudStickTopConversation, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    if (cloudOff())
        co_return NimStatus::failure(nimcode::kForbidden, cloudOffText());
    // The wanted state is sent explicitly instead of as a toggle, so repeating the call asks for
    // the same state again.
    Json req{{"conversationId", conversationId.toStdString()}, {"stickTop", stickTop}};
    const WireAnswer answer = co_await client_.request(
        QStringLiteral("conversations.stickTop"),
        std::move(req));
    co_return call.finish(nimStatusOf(answer));
}

QCoro::Task<NimResult<qint64>> ClientCloudConversationService::markConversationRead(QString conversationId)
{
    const ClientCall call = co_await client_.enter(NimOp::CloudMarkConversationRead, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<qint64>();
    if (cloudOff())
        co_return NimResult<qint64>::failure(nimcode::kForbidden, cloudOffText());
    Json req{{"conversationId", conversationId.toStdString()}};
    const WireAnswer answer = co_await client_.request(QStringLiteral("conversations.markRead"),
                                                       std::move(req));
    // Unlike the status calls, success here requires data that reads as a qint64; otherwise the
    // result is kServerError.
    co_return call.finish(nimAnswerOf<qint64>(answer));
}

QCoro::Task<NimStatus> ClientCloudConversationService::clearUnreadCountByIds(QStringList conversationIds)
{
    const ClientCall call = co_await client_.enter(NimOp::CloudClearUnreadCountByIds, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    if (cloudOff())
        co_return NimStatus::failure(nimcode::kForbidden, cloudOffText());
    // An empty list is refused as invalid instead of being sent, so it cannot be used to mean
    // every conversation.
    if (conversationIds.isEmpty())
        co_return NimStatus::failure(nimcode::kParameterInvalid, QStringLiteral("no conversation ids"));
    Json req{{"conversationIds", toWire(conversationIds)}};
    const WireAnswer answer = co_await client_.request(QStringLiteral("conversations.clearUnread"),
                                                       std::move(req));
    co_return call.finish(nimStatusOf(answer));
}

QCoro::Task<NimResult<int>> ClientCloudConversationService::getTotalUnreadCount()
{
    const ClientCall call = co_await client_.enter(NimOp::CloudGetTotalUnreadCount, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<int>();
    if (cloudOff())
        co_return NimResult<int>::failure(nimcode::kForbidden, cloudOffText());
    // The awaited answer is a temporary that lives to the end of this full expression, long enough
    // for nimAnswerOf to read it by reference.
    co_return call.finish(nimAnswerOf<int>(co_await client_.request(QStringLiteral("conversations.totalUnread"))));
}

} // namespace orvane

#include "moc_client_cloud_conversation_service.cpp"
