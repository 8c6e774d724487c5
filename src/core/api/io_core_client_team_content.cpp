/*
 * Covers what goes on inside a team: history, pins, messages sent by the owner, join applications,
 * levels and quotas, plus the list of teams an account has joined. Team calls encode the id with
 * pathId, append a fixed tail through teamContentPathOf, and await json() or jsonAny() on the
 * request. Methods that return data give the reply to a parser, and the others only wait for the
 * call to succeed. No state is kept between calls, so a caller holds its own page tokens and
 * lists.
 */
#include "core/api/io_core_client.h"
#include "core/base/json_read.h"

namespace orvane {
namespace {

// The id must already have been through pathId, because it is joined in unchanged. The tail brings
// its own leading slash: "42" and "/pinned" give "/api/v1/teams/42/pinned".
QString teamContentPathOf(const QString &encodedTeamId, const char *rest)
{
    return QStringLiteral("/api/v1/teams/") + encodedTeamId + QString::fromLatin1(rest);
}

} // namespace

QCoro::Task<TeamClearMessagesResult> IoCoreClient::clearTeamMessages(QString token, QString teamId)
{
    co_return TeamClearMessagesResult::fromJson(
        co_await json(request("POST", teamContentPathOf(pathId(teamId), "/clear-messages"), token)));
}

QCoro::Task<TeamHistoryPage> IoCoreClient::teamHistory(QString token, QString teamId, std::optional<QString> before,
                                                       std::optional<qint64> beginTime, std::optional<qint64> endTime)
{
    // The three optional bounds are passed on untouched; which of them appear in the query is
    // decided in teamHistoryQueryParams.
    const TextPairs query = teamHistoryQueryParams(before, beginTime, endTime);
    co_return TeamHistoryPage::fromJson(co_await json(
        request("GET", teamContentPathOf(pathId(teamId), "/history"), token, std::nullopt, query)));
}

QCoro::Task<ChatMessage> IoCoreClient::getTeamMessage(QString token, QString teamId, qint64 messageId)
{
    // A number in decimal holds no character that needs escaping in a path, so the message id is
    // appended without pathId.
    const QString path = teamContentPathOf(pathId(teamId), "/messages/") + QString::number(messageId);
    co_return parseChatMessage(co_await json(request("GET", path, token)));
}

QCoro::Task<QList<TeamPinnedItem>> IoCoreClient::listTeamPins(QString token, QString teamId)
{
    co_return parseTeamPins(co_await json(request("GET", teamContentPathOf(pathId(teamId), "/pinned"), token)));
}

// Pinning, unpinning and listing share the parser parseTeamPins, so a caller can replace its list
// with the result instead of fetching the pins again.
QCoro::Task<QList<TeamPinnedItem>> IoCoreClient::pinTeamMessage(QString token, QString teamId,
                                                                std::optional<qint64> messageId,
                                                                std::optional<QString> serverMsgId)
{
    const Json body = pinTeamMessageBody(messageId, serverMsgId);
    co_return parseTeamPins(
        co_await json(request("POST", teamContentPathOf(pathId(teamId), "/pinned"), token, body)));
}

QCoro::Task<QList<TeamPinnedItem>> IoCoreClient::unpinTeamMessage(QString token, QString teamId, qint64 messageId)
{
    const QString path = teamContentPathOf(pathId(teamId), "/pinned/") + QString::number(messageId);
    // Goes through json(), unlike the DELETE calls that return nothing, because the reply carries
    // the pins to parse.
    co_return parseTeamPins(co_await json(request("DELETE", path, token)));
}

QCoro::Task<OwnerSendResult> IoCoreClient::ownerSend(QString token, QString teamId, QString targetAccid, QString kind,
                                                     QString clientMsgId, std::optional<QString> text,
                                                     std::optional<QString> imageUrl, std::optional<int> width,
                                                     std::optional<int> height)
{
    // These three members are always sent, even when empty. The optional ones below are added on
    // presence alone, and kind is not compared with them, so the caller must supply the text or
    // image fields that match its kind.
    Json body = {{"target_accid", utf8(targetAccid)}, {"kind", utf8(kind)}, {"client_msg_id", utf8(clientMsgId)}};
    if (text)
        body["text"] = utf8(*text);
    if (imageUrl)
        body["image_url"] = utf8(*imageUrl);
    if (width)
        body["width"] = *width;
    if (height)
        body["height"] = *height;
    co_return OwnerSendResult::fromJson(
        co_await json(request("POST", teamContentPathOf(pathId(teamId), "/owner-send"), token, body)));
}

QCoro::Task<qint64> IoCoreClient::recordOwnerEditAudit(QString token, QString teamId, QString targetAccid,
                                                       QString messageServerId, QString text)
{
    const Json body = {{"target_accid", utf8(targetAccid)},
                       {"message_server_id", utf8(messageServerId)},
                       {"text", utf8(text)}};
    // The reply needs a name of its own: jsonMember returns a pointer into it, which would dangle
    // if the reply were a temporary.
    const Json reply =
        co_await json(request("POST", teamContentPathOf(pathId(teamId), "/owner-edit-audit"), token, body));
    const Json *eventId = jsonMember(reply, "event_id");
    // A missing "event_id" and one that jsonInteger cannot read both end as 0, so callers cannot
    // tell the two apart.
    co_return eventId ? jsonInteger(*eventId).value_or(0) : 0;
}

QCoro::Task<void> IoCoreClient::markTeamAnnouncementRead(QString token, QString teamId, QString hash)
{
    const Json body = {{"hash", utf8(hash)}};
    co_await jsonAny(request("POST", teamContentPathOf(pathId(teamId), "/announcement-read"), token, body));
}

// Uses the same path as applyJoinTeam; the verb decides whether the applications are listed (GET)
// or a new one is filed (POST).
QCoro::Task<QList<TeamJoinApplication>> IoCoreClient::joinApplications(QString token, QString teamId)
{
    co_return parseTeamJoinApplications(
        co_await json(request("GET", teamContentPathOf(pathId(teamId), "/join-applications"), token)));
}

QCoro::Task<TeamJoinApplication> IoCoreClient::applyJoinTeam(QString token, QString teamId, QString message)
{
    const Json body = {{"message", utf8(message)}};
    co_return parseTeamJoinApplication(
        co_await json(request("POST", teamContentPathOf(pathId(teamId), "/join-applications"), token, body)));
}

QCoro::Task<TeamJoinApplication> IoCoreClient::decideJoinApplication(QString token, QString teamId,
                                                                     qint64 applicationId, QString action)
{
    // Application 7 of team 42 gives "/api/v1/teams/42/join-applications/7/decision". The action
    // goes in the body exactly as passed, without a check here.
    const QString path = teamContentPathOf(pathId(teamId), "/join-applications/") + QString::number(applicationId)
        + QStringLiteral("/decision");
    const Json body = {{"action", utf8(action)}};
    co_return parseTeamJoinApplication(co_await json(request("POST", path, token, body)));
}

QCoro::Task<QList<TeamLevel>> IoCoreClient::listTeamLevels(QString token)
{
    co_return parseTeamLevels(co_await json(request("GET", QStringLiteral("/api/v1/team-levels"), token)));
}

QCoro::Task<TeamQuotaRequest> IoCoreClient::submitTeamUpgradeRequest(QString token, QString teamId,
                                                                     qint64 targetLevelId, QString reason)
{
    // The level id is sent as a JSON number, not as text.
    const Json body = {{"target_level_id", targetLevelId}, {"reason", utf8(reason)}};
    co_return parseTeamQuotaRequest(
        co_await json(request("POST", teamContentPathOf(pathId(teamId), "/upgrade-requests"), token, body)));
}

// Takes no team id: the token is the only thing in the request that says whose quota requests are
// wanted.
QCoro::Task<QList<TeamQuotaRequest>> IoCoreClient::myQuotaRequests(QString token)
{
    co_return parseTeamQuotaRequests(co_await json(request("GET", QStringLiteral("/api/v1/quota-requests"), token)));
}

// Completes as soon as the reply is parsed; nothing here polls the returned task or waits for it
// to progress.
QCoro::Task<MemoryWipeTask> IoCoreClient::wipeTeamMemory(QString token, QString teamId, QString password)
{
    const Json body = {{"password", utf8(password)}};
    co_return MemoryWipeTask::fromJson(
        co_await json(request("POST", teamContentPathOf(pathId(teamId), "/memory-wipe"), token, body)));
}

// Built on an account id instead of a team id, so the path is put together here and not by
// teamContentPathOf.
QCoro::Task<JoinedTeamPage> IoCoreClient::joinedTeams(QString token, QString accid, QString pageToken,
                                                      std::optional<int> limit)
{
    TextPairs query;
    // An empty page token is left out altogether rather than sent as an empty parameter, whereas a
    // limit is sent whenever it is present, even 0.
    if (!pageToken.isEmpty())
        query.append({QStringLiteral("page_token"), pageToken});
    if (limit)
        query.append({QStringLiteral("limit"), QString::number(*limit)});
    const QString path = QStringLiteral("/api/v1/accounts/") + pathId(accid) + QStringLiteral("/joined-teams");
    co_return parseJoinedTeamPage(co_await json(request("GET", path, token, std::nullopt, query)));
}

} // namespace orvane
