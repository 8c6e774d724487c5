/*
 * Handles friends, friend requests, remarks, stars and the blocklist. Friend and block lists page
 * by a text token and share one page reader, while friend requests page by a numeric cursor and
 * are read separately. To move on, a caller passes the token or cursor of the last page into the
 * next call. Accids placed in a path go through pathId first; those placed in a body do not need
 * it.
 */
#include "core/api/io_core_client.h"
#include "core/base/json_read.h"

namespace orvane {
namespace {

// The key is read as Latin-1, so pass plain ASCII names only.
void addIfGiven(TextPairs &query, const char *key, const QString &value)
{
    if (!value.isEmpty())
        query.append({QString::fromLatin1(key), value});
}

// Page is named by the caller and Item is deduced from the function pointer. A lambda passed
// directly would not match that pointer type during deduction, which is why friendOf and blockedOf
// are plain functions.
template<typename Page, typename Item>
Page tokenPage(const Json &reply, Item (*parse)(const Json &))
{
    Page page;
    page.items = parseItems(reply, [parse](const Json &item) { return parse(item); });
    // Read independently of next_token, so a page can say there is more and still hold no token.
    // Check both before asking for the next page.
    page.hasMore = readFlag(reply, "has_more");
    // A missing, non-string or empty token leaves nextToken at its default, so an empty token is
    // never copied into the page.
    if (const Json *next = jsonMember(reply, "next_token"); next && next->is_string() && !jsonText(*next).isEmpty())
        page.nextToken = jsonText(*next);
    return page;
}

FriendInfo friendOf(const Json &item) { return FriendInfo::fromJson(item); }
BlockedContact blockedOf(const Json &item) { return BlockedContact::fromJson(item); }

} // namespace

QCoro::Task<FriendListPage> IoCoreClient::friendsList(QString token, int limit, QString pageToken, QString collation)
{
    Q_UNUSED(limit); // the server's friend pages are always 100 long
    TextPairs query;
    addIfGiven(query, "page_token", pageToken);
    query.append({QStringLiteral("limit"), QStringLiteral("100")});
    addIfGiven(query, "collation", collation);
    const Json reply = co_await json(request("GET", QStringLiteral("/api/v1/friends"), token, std::nullopt, query));
    co_return tokenPage<FriendListPage>(reply, &friendOf);
}

QCoro::Task<FriendRequestsPage> IoCoreClient::friendRequestsList(QString token, QString box, int limit, QString status,
                                                                 std::optional<qint64> cursor)
{
    Q_UNUSED(limit); // request pages are always 50 long
    // The box is always sent, even when empty, whereas status is dropped when empty.
    TextPairs query{{QStringLiteral("box"), box}};
    addIfGiven(query, "status", status);
    if (cursor)
        query.append({QStringLiteral("cursor"), QString::number(*cursor)});
    query.append({QStringLiteral("limit"), QStringLiteral("50")});
    const Json reply =
        co_await json(request("GET", QStringLiteral("/api/v1/friends/requests"), token, std::nullopt, query));
    FriendRequestsPage page;
    page.items = parseItems(reply, [](const Json &item) { return FriendRequestItem::fromJson(item); });
    // This cursor hides the parameter of the same name inside the if. Only a JSON number counts:
    // 15 sets nextCursor, while the string "15" leaves it at its default.
    if (const Json *cursor = jsonMember(reply, "next_cursor"); cursor && cursor->is_number())
        page.nextCursor = jsonInteger(*cursor);
    co_return page;
}

QCoro::Task<FriendRequestItem> IoCoreClient::friendRequestCreate(QString token, std::optional<QString> message,
                                                                 QString toAccid)
{
    // An unset message leaves the key out; a set but empty one is sent as "".
    Json body = {{"to_accid", utf8(toAccid)}};
    if (message)
        body["message"] = utf8(*message);
    co_return FriendRequestItem::fromJson(
        co_await json(request("POST", QStringLiteral("/api/v1/friends/requests"), token, body)));
}

// Accept and reject differ only in the last part of the path. Both return the request as the reply
// describes it, so callers can replace their copy.
QCoro::Task<FriendRequestItem> IoCoreClient::friendRequestAccept(QString token, qint64 requestId)
{
    co_return FriendRequestItem::fromJson(co_await json(request(
        "POST", QStringLiteral("/api/v1/friends/requests/%1/accept").arg(requestId), token)));
}

QCoro::Task<FriendRequestItem> IoCoreClient::friendRequestReject(QString token, qint64 requestId)
{
    co_return FriendRequestItem::fromJson(co_await json(request(
        "POST", QStringLiteral("/api/v1/friends/requests/%1/reject").arg(requestId), token)));
}

// The accid precedes the token here and in the other calls that take both. As both are QStrings,
// the compiler will not notice a swap.
QCoro::Task<void> IoCoreClient::friendDelete(QString accid, QString token)
{
    co_await jsonAny(request("DELETE", QStringLiteral("/api/v1/friends/") + pathId(accid), token));
}

QCoro::Task<FriendMarkResult> IoCoreClient::friendSetRemark(QString accid, QString token, std::optional<QString> remark)
{
    // The key is always present: an unset remark is sent as JSON null and an empty one as "".
    // Leaving the key out, as friendRequestCreate does, would be a different message to the
    // server.
    const Json body = {{"remark", remark ? Json(utf8(*remark)) : Json()}};
    co_return FriendMarkResult::fromJson(co_await json(
        request("PUT", QStringLiteral("/api/v1/friends/") + pathId(accid) + QStringLiteral("/remark"), token, body)));
}

// One call serves both directions, because the wanted state is in the body. It sets a state and
// does not toggle, so repeating it asks for the same result.
QCoro::Task<FriendMarkResult> IoCoreClient::friendSetStar(QString accid, QString token, bool starred)
{
    const Json body = {{"starred", starred}};
    co_return FriendMarkResult::fromJson(co_await json(
        request("PUT", QStringLiteral("/api/v1/friends/") + pathId(accid) + QStringLiteral("/star"), token, body)));
}

QCoro::Task<BlocksPage> IoCoreClient::blocksList(QString token, int limit, QString pageToken)
{
    Q_UNUSED(limit); // blocklist pages are always 50 long
    TextPairs query;
    addIfGiven(query, "page_token", pageToken);
    query.append({QStringLiteral("limit"), QStringLiteral("50")});
    const Json reply = co_await json(request("GET", QStringLiteral("/api/v1/blocks"), token, std::nullopt, query));
    co_return tokenPage<BlocksPage>(reply, &blockedOf);
}

// Here the accid travels in the body, while blockRemove puts it in the path and so has to pass it
// through pathId.
QCoro::Task<void> IoCoreClient::blockAdd(QString accid, QString token)
{
    const Json body = {{"accid", utf8(accid)}};
    co_await jsonAny(request("POST", QStringLiteral("/api/v1/blocks"), token, body));
}

QCoro::Task<void> IoCoreClient::blockRemove(QString accid, QString token)
{
    co_await jsonAny(request("DELETE", QStringLiteral("/api/v1/blocks/") + pathId(accid), token));
}

} // namespace orvane
