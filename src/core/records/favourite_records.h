#pragma once

#include "core/base/json.h"
#include "core/base/time_source.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// One favourite kept on the product server: a text, a link, an image or a file.
struct FavoriteItem
{
    qint64 id = 0;
    QString favType; // "text", "link", "image" or "file"
    std::optional<QString> title;
    std::optional<QString> content;
    std::optional<QString> url;
    std::optional<QString> thumbUrl;
    std::optional<qint64> sizeBytes;
    std::optional<QString> tags;
    std::optional<QString> source; // "chat", "group", "moment" or "web"
    Instant createdAt = 0;
    std::optional<QString> sourceName;
    std::optional<Instant> messageAt;

    // Fails with JsonParseError when "id" is missing or a strict key holds the wrong type.
    static FavoriteItem fromJson(const Json &map, const Clock &clock = systemClock());

    // The one-line title of list rows, pickers and forwards.
    QString displayTitle() const;
    // A copy carrying the best source name and message time the detail page could gather.
    FavoriteItem copyWithDetail(std::optional<Instant> messageAt, std::optional<QString> sourceName) const;

    bool operator==(const FavoriteItem &) const = default;
};

inline const QString kUnnamedFavoriteTitle = QStringLiteral("未命名收藏");

struct FavoriteListPage
{
    QList<FavoriteItem> items;
    std::optional<qint64> nextCursor;
};

// A list reply: object items parsed in order, "next_cursor" kept when it is a number.
FavoriteListPage parseFavoriteListPage(const Json &reply, const Clock &clock = systemClock());

} // namespace orvane
