#include "im/favourites/favourite_source_hints.h"

#include <QHash>

namespace orvane {
namespace {

// The hints of this run, by favourite id; only the UI thread touches them.
QHash<qint64, FavoriteSourceHint> &favouriteSourceHintTable()
{
    static QHash<qint64, FavoriteSourceHint> table;
    return table;
}

} // namespace

void rememberFavoriteSource(qint64 favoriteId, std::optional<Instant> messageAt, const QString &sourceName)
{
    const QString name = sourceName.trimmed();
    if (favoriteId <= 0 || name.isEmpty())
        return;
    favouriteSourceHintTable().insert(favoriteId, FavoriteSourceHint{name, messageAt});
}

std::optional<FavoriteSourceHint> favoriteSourceHintOf(qint64 favoriteId)
{
    const auto &table = favouriteSourceHintTable();
    const auto it = table.constFind(favoriteId);
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace orvane
