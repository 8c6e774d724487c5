#pragma once

#include "core/records/favourite_records.h"

#include <QCoro/QCoroTask>
#include <optional>

namespace orvane {

// Favourites kept on the product server.
class FavouriteApi
{
public:
    virtual ~FavouriteApi() = default;

    // favType filters when not empty; cursor is the previous page's nextCursor. Pages are
    // always 20 long.
    virtual QCoro::Task<FavoriteListPage> favoritesList(QString token, QString favType, int limit,
                                                     std::optional<qint64> cursor) = 0;
    // Optional members are sent only when given.
    virtual QCoro::Task<FavoriteItem> favoriteCreate(QString token, QString clientFavId, std::optional<QString> content,
                                                     QString favType, QString source, std::optional<QString> title,
                                                     std::optional<QString> url,
                                                     std::optional<qint64> sizeBytes = std::nullopt) = 0;
    virtual QCoro::Task<FavoriteItem> favoriteDetail(QString token, qint64 favoriteId) = 0;
    // Only the given members change; returns the favourite after the change.
    virtual QCoro::Task<FavoriteItem> favoriteUpdate(QString token, qint64 favoriteId, std::optional<QString> tags,
                                                     std::optional<QString> title) = 0;
    virtual QCoro::Task<void> favoriteDelete(QString token, qint64 favoriteId) = 0;
};

} // namespace orvane
