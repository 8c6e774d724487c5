/*
 * Answers conversation calls from the service side's table for the signed-in account. Each call
 * follows the same path: enter() with the Connected gate, then the check that cloud conversations
 * are on, then any argument check, and last the request to the service side. Results pass through
 * finish(), which puts in a scripted success code if there is one. Nothing is kept here between
 * calls, and the local database is not touched. The paging helper works on a plain list, so the
 * local conversation service uses it too.
 */
#include "imsdk_standin/standin_cloud_conversation_service.h"

#include "imsdk_standin/im_service_side.h"
#include "imsdk_standin/service_conversations.h"
#include "imsdk_standin/standin_client.h"

namespace orvane {

namespace {
QString standInCloudOffText() { return QStringLiteral("cloud conversation is not enabled"); }
} // namespace

// Cuts one page out of the full list and returns the offset to ask for next. With 5 entries,
// offset 0 and limit 2 give 2 entries, next offset 2 and finished false; offset 3 and limit 10
// give the last 2, next offset 5 and finished true. An offset past the end gives an empty,
// finished page. Callers rule out negative offsets and limits below 1 beforehand.
NimConversationPage nimConversationPageOf(const QList<NimConversation> &table, qint64 offset, int limit)
{
    NimConversationPage page;
    page.conversationList = table.mid(offset, limit);
    page.offset = offset + page.conversationList.size();
    page.finished = page.offset >= table.size();
    return page;
}

StandInCloudConversationService::StandInCloudConversationService(StandInClient &client) : client_(client) {}

// Both the service side and this client's init options must enable the feature; either one alone
// turns it off.
bool StandInCloudConversationService::cloudOff() const
{
    return !client_.service().cloudConversationsEnabled() || !client_.options().enableCloudConversation;
}

QCoro::Task<NimResult<NimConversationPage>> StandInCloudConversationService::getConversationList(qint64 offset, int limit)
{
    using Answer = NimResult<NimConversationPage>;
    const StandInCall call = co_await client_.enter(NimOp::CloudGetConversationList, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<NimConversationPage>();
    // Checked only after enter() lets the call through, so a client that is signed out or offline
    // gets that code and not the forbidden one.
    if (cloudOff())
        co_return Answer::failure(nimcode::kForbidden, standInCloudOffText());
    if (offset < 0 || limit < 1)
        co_return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("invalid offset or limit"));
    // The table is read afresh for each page, so an offset from an earlier page applies to the
    // list as it stands now.
    const auto table = client_.service().conversations().list(client_.account());
    co_return call.finish(Answer::success(nimConversationPageOf(table, offset, limit)));
}

// The id is taken by value because the coroutine suspends in enter() and must still own it when it
// resumes.
QCoro::Task<NimResult<NimConversation>> StandInCloudConversationService::getConversation(QString conversationId)
{
    using Answer = NimResult<NimConversation>;
    const StandInCall call = co_await client_.enter(NimOp::CloudGetConversation, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<NimConversation>();
    if (cloudOff())
        co_return Answer::failure(nimcode::kForbidden, standInCloudOffText());
    const auto found = client_.service().conversations().get(client_.account(), conversationId);
    if (!found)
        co_return Answer::failure(nimcode::kConversationNotFound, QStringLiteral("conversation not exist"));
    co_return call.finish(Answer::success(*found));
}

QCoro::Task<NimResult<NimConversation>> StandInCloudConversationService::createConversation(QString conversationId)
{
    using Answer = NimResult<NimConversation>;
    const StandInCall call = co_await client_.enter(NimOp::CloudCreateConversation, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<NimConversation>();
    if (cloudOff())
        co_return Answer::failure(nimcode::kForbidden, standInCloudOffText());
    // The service side's own result is handed on, failures included; finish() changes the code of
    // a successful one only.
    co_return call.finish(client_.service().conversations().create(client_.account(), conversationId));
}

QCoro::Task<NimStatus> StandInCloudConversationService::deleteConversation(QString conversationId, bool clearMessage)
{
    const StandInCall call = co_await client_.enter(NimOp::CloudDeleteConversation, StandInGate::Connected);
    // A status carries no value, hence std::monostate as the type of the refusal.
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    if (cloudOff())
        co_return NimStatus::failure(nimcode::kForbidden, standInCloudOffText());
    // Removal is the one request here that also names the client id, so the service side learns
    // which session asked for it.
    co_return call.finish(
        client_.service().conversations().remove(client_.account(), client_.clientId(), conversationId, clearMessage));
}

QCoro::Task<NimStatus> StandInCloudConversationService::stickTopConversation(QString conversationId, bool stickTop)
{
    const StandInCall call = co_await client_.enter(NimOp::CloudStickTopConversation, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    if (cloudOff())
        co_return NimStatus::failure(nimcode::kForbidden, standInCloudOffText());
    co_return call.finish(client_.service().conversations().stickTop(client_.account(), conversationId, stickTop));
}

QCoro::Task<NimResult<qint64>> StandInCloudConversationService::markConversationRead(QString conversationId)
{
    const StandInCall call = co_await client_.enter(NimOp::CloudMarkConversationRead, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<qint64>();
    if (cloudOff())
        co_return NimResult<qint64>::failure(nimcode::kForbidden, standInCloudOffText());
    co_return call.finish(client_.service().conversations().markRead(client_.account(), conversationId));
}

QCoro::Task<NimStatus> StandInCloudConversationService::clearUnreadCountByIds(QStringList conversationIds)
{
    const StandInCall call = co_await client_.enter(NimOp::CloudClearUnreadCountByIds, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    if (cloudOff())
        co_return NimStatus::failure(nimcode::kForbidden, standInCloudOffText());
    // An empty list is refused as a bad parameter, not treated as a success with nothing to do.
    if (conversationIds.isEmpty())
        co_return NimStatus::failure(nimcode::kParameterInvalid, QStringLiteral("no conversation ids"));
    co_return call.finish(client_.service().conversations().clearUnread(client_.account(), conversationIds));
}

QCoro::Task<NimResult<int>> StandInCloudConversationService::getTotalUnreadCount()
{
    const StandInCall call = co_await client_.enter(NimOp::CloudGetTotalUnreadCount, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<int>();
    if (cloudOff())
        co_return NimResult<int>::failure(nimcode::kForbidden, standInCloudOffText());
    // The service side returns a bare number here, so it is wrapped as a success before finish()
    // can apply a scripted code.
    co_return call.finish(NimResult<int>::success(client_.service().conversations().totalUnread(client_.account())));
}

} // namespace orvane
