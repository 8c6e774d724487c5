/*
 * Reads and changes moments, their likes, their comments and the count of unread comments. The
 * timeline and the comment list share one cursor query and one way of reading the next cursor, so
 * both page alike: pass the cursor of one page into the next call. Creating, reading, liking and
 * unliking return the moment parsed from the reply, which lets a caller refresh its copy without a
 * second request.
 */
#include "core/records/friend_records.h"
#include "core/api/io_core_client.h"
#include "core/base/json_read.h"

namespace orvane {
namespace {

// Ends in a slash so that ids and names can be added directly. The address for creating a moment
// has no slash at the end and is therefore written out in momentCreate.
const QString kMomentsRoot = QStringLiteral("/api/v1/moments/");
const QString kMomentsPageLimit = QStringLiteral("20");

// Without a cursor only limit=20 is sent; with a cursor of 35 the query holds cursor=35 and
// limit=20. A set cursor of 0 is sent too.
TextPairs momentsCursorQuery(const std::optional<qint64> &cursor)
{
    TextPairs query;
    if (cursor)
        query.append({QStringLiteral("cursor"), QString::number(*cursor)});
    query.append({QStringLiteral("limit"), kMomentsPageLimit});
    return query;
}

Json momentMediaBody(const QList<MomentMediaItem> &media)
{
    // An array from the start, so that no media gives [] and not null. Items keep the order the
    // caller gave them.
    Json list = Json::array();
    for (const MomentMediaItem &item : media) {
        Json entry = {{"url", utf8(item.url)}};
        // The thumbnail can be missing in two ways, unset or empty, and both leave the key out.
        if (item.thumbUrl && !item.thumbUrl->isEmpty())
            entry["thumb_url"] = utf8(*item.thumbUrl);
        list.push_back(std::move(entry));
    }
    return list;
}

} // namespace

QCoro::Task<MomentsPage> IoCoreClient::momentsTimeline(QString token, QString scope, std::optional<qint64> cursor)
{
    TextPairs query = momentsCursorQuery(cursor);
    // Added after the shared part, because the comment list uses the same query without a scope.
    if (!scope.isEmpty())
        query.append({QStringLiteral("scope"), scope});
    const Json reply = co_await json(request("GET", kMomentsRoot + QStringLiteral("timeline"), token, std::nullopt, query));
    // The braces fill the page by position: items first, then the next cursor.
    co_return MomentsPage{parseItems(reply, [](const Json &item) { return parseMoment(item); }), momentNextCursor(reply)};
}

QCoro::Task<MomentItem> IoCoreClient::momentCreate(QString token, QString visibility, std::optional<QString> text,
                                                   QList<MomentMediaItem> media)
{
    Json body = {{"visibility", utf8(visibility)}};
    // An unset text leaves the key out, but media is always sent, even as an empty array, so a
    // text-only moment still carries "media": [].
    if (text)
        body["text"] = utf8(*text);
    body["media"] = momentMediaBody(media);
    co_return parseMoment(co_await json(request("POST", QStringLiteral("/api/v1/moments"), token, body)));
}

// Moment and comment ids are numbers, but they still pass through pathId like every id in a path.

QCoro::Task<MomentItem> IoCoreClient::momentDetail(QString token, qint64 momentId)
{
    co_return parseMoment(co_await json(request("GET", kMomentsRoot + pathId(QString::number(momentId)), token)));
}

QCoro::Task<void> IoCoreClient::momentDelete(QString token, qint64 momentId)
{
    co_await jsonAny(request("DELETE", kMomentsRoot + pathId(QString::number(momentId)), token));
}

QCoro::Task<MomentItem> IoCoreClient::momentLike(QString token, qint64 momentId)
{
    const QString path = kMomentsRoot + pathId(QString::number(momentId)) + QStringLiteral("/likes");
    co_return parseMoment(co_await json(request("POST", path, token)));
}

// Uses the same path as momentLike; only the HTTP method tells them apart. The reply is parsed as
// a moment here too, unlike the other DELETE calls in this group, which ignore their reply.
QCoro::Task<MomentItem> IoCoreClient::momentUnlike(QString token, qint64 momentId)
{
    const QString path = kMomentsRoot + pathId(QString::number(momentId)) + QStringLiteral("/likes");
    co_return parseMoment(co_await json(request("DELETE", path, token)));
}

QCoro::Task<MomentCommentsPage> IoCoreClient::momentCommentsList(QString token, qint64 momentId,
                                                                 std::optional<qint64> cursor)
{
    // Listing and creating comments share this path, told apart by GET and POST.
    const QString path = kMomentsRoot + pathId(QString::number(momentId)) + QStringLiteral("/comments");
    const Json reply = co_await json(request("GET", path, token, std::nullopt, momentsCursorQuery(cursor)));
    co_return MomentCommentsPage{parseItems(reply, [](const Json &item) { return parseMomentComment(item); }),
                                 momentNextCursor(reply)};
}

QCoro::Task<MomentCommentItem> IoCoreClient::momentCommentCreate(QString token, qint64 momentId, QString text)
{
    const QString path = kMomentsRoot + pathId(QString::number(momentId)) + QStringLiteral("/comments");
    const Json body = {{"text", utf8(text)}};
    co_return parseMomentComment(co_await json(request("POST", path, token, body)));
}

// Both ids are needed, since a comment is addressed beneath its moment. They are both qint64, so a
// swapped pair compiles and points at another comment.
QCoro::Task<void> IoCoreClient::momentCommentDelete(QString token, qint64 momentId, qint64 commentId)
{
    const QString path = kMomentsRoot + pathId(QString::number(momentId)) + QStringLiteral("/comments/")
        + pathId(QString::number(commentId));
    co_await jsonAny(request("DELETE", path, token));
}

QCoro::Task<int> IoCoreClient::momentsCommentUnread(QString token)
{
    const Json reply = co_await json(request("GET", kMomentsRoot + QStringLiteral("unread"), token));
    const Json *comments = jsonMember(reply, "comments");
    // A reply without the comments member, or with one that is not an integer, counts as 0. The
    // result is then clamped to the int range, so a larger count stops at the limit and does not
    // wrap.
    co_return clampToInt(comments ? jsonInteger(*comments).value_or(0) : 0);
}

// Clearing is a request of its own; momentsCommentUnread only sends a GET. A caller that shows the
// count has to reset its own number once this task finishes, as nothing is returned.
QCoro::Task<void> IoCoreClient::momentsCommentUnreadClear(QString token)
{
    co_await jsonAny(request("POST", kMomentsRoot + QStringLiteral("unread/clear"), token));
}

} // namespace orvane
