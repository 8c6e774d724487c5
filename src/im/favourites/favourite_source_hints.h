#pragma once

#include "core/base/time_source.h"

#include <QString>
#include <optional>

namespace orvane {

// Where a favourite made from a message came from: the conversation's title and the time
// the message was sent. The favourite detail page falls back on it when the server's item
// lacks these fields.
struct FavoriteSourceHint
{
    QString sourceName; // trimmed, never empty
    std::optional<Instant> messageAt;

    bool operator==(const FavoriteSourceHint &) const = default;
};

// Keeps the hint for a product-server favourite id for the rest of the run, replacing an
// earlier one. Ignored for an id below 1 or a blank name. Never stored: a restart forgets.
void rememberFavoriteSource(qint64 favoriteId, std::optional<Instant> messageAt, const QString &sourceName);
std::optional<FavoriteSourceHint> favoriteSourceHintOf(qint64 favoriteId);

} // namespace orvane
