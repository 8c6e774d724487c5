/*
 * Lists, creates, reads, updates and deletes favourites. One item is addressed through a small
 * path helper, while listing and creating use the collection address. Optional fields are left out
 * of a body when unset, so the server can tell "not given" from "given but empty".
 */
#include "core/api/io_core_client.h"

namespace orvane {
namespace {

QString favouritePath(qint64 favoriteId) { return QStringLiteral("/api/v1/favorites/%1").arg(favoriteId); }

} // namespace

QCoro::Task<FavoriteListPage> IoCoreClient::favoritesList(QString token, QString favType, int limit,
                                                       std::optional<qint64> cursor)
{
    Q_UNUSED(limit); // the request always asks for pages of 20
    // The cursor goes out only when set, and a set cursor of 0 is still sent. Without one the
    // request simply carries no starting point.
    TextPairs query;
    if (!favType.isEmpty())
        query.append({QStringLiteral("fav_type"), favType});
    if (cursor)
        query.append({QStringLiteral("cursor"), QString::number(*cursor)});
    query.append({QStringLiteral("limit"), QStringLiteral("20")});
    const Json reply = co_await json(request("GET", QStringLiteral("/api/v1/favorites"), token, std::nullopt, query));
    co_return parseFavoriteListPage(reply);
}

QCoro::Task<FavoriteItem> IoCoreClient::favoriteCreate(QString token, QString clientFavId,
                                                       std::optional<QString> content, QString favType,
                                                       QString source, std::optional<QString> title,
                                                       std::optional<QString> url, std::optional<qint64> sizeBytes)
{
    // These two fields and source are always sent, even when empty. The optional ones below depend
    // on being set, not on their content: a title holding an empty string goes out as "", and a
    // size of 0 as 0.
    Json body = {{"fav_type", utf8(favType)}, {"client_fav_id", utf8(clientFavId)}};
    if (title)
        body["title"] = utf8(*title);
    if (content)
        body["content"] = utf8(*content);
    if (url)
        body["url"] = utf8(*url);
    if (sizeBytes)
        body["size_bytes"] = *sizeBytes;
    body["source"] = utf8(source);
    co_return FavoriteItem::fromJson(co_await json(request("POST", QStringLiteral("/api/v1/favorites"), token, body)));
}

QCoro::Task<FavoriteItem> IoCoreClient::favoriteDetail(QString token, qint64 favoriteId)
{
    co_return FavoriteItem::fromJson(co_await json(request("GET", favouritePath(favoriteId), token)));
}

QCoro::Task<FavoriteItem> IoCoreClient::favoriteUpdate(QString token, qint64 favoriteId, std::optional<QString> tags,
                                                       std::optional<QString> title)
{
    // Starts as an object so that a call with neither field sends {} and not null.
    Json body = Json::object();
    if (title)
        body["title"] = utf8(*title);
    // The tags travel as one string, exactly as the caller joined them, not as a JSON array.
    if (tags)
        body["tags"] = utf8(*tags);
    co_return FavoriteItem::fromJson(co_await json(request("PATCH", favouritePath(favoriteId), token, body)));
}

QCoro::Task<void> IoCoreClient::favoriteDelete(QString token, qint64 favoriteId)
{
    co_await jsonAny(request("DELETE", favouritePath(favoriteId), token));
}

} // namespace orvane
