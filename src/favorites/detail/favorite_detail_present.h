#pragma once

#include "favorites/favorite_kind.h"
#include "core/records/favourite_records.h"

#include <QStringList>
#include <optional>

namespace orvane {

// The item with its source name and message time filled in from the best of: the item itself,
// `keep` (what was shown before, so a thinner refresh does not blank them), the chat's source
// hint, and finally the source kind and creation time.
FavoriteItem presentFavoriteDetail(const FavoriteItem &item, const std::optional<FavoriteItem> &keep = std::nullopt);

// A name for a favourite's source kind: "group" → "群聊", "chat" → "私聊", "moment" → "朋友圈",
// "web" → "网页"; another value trimmed; "收藏" when missing or blank.
QString favoriteSourceFallback(const std::optional<QString> &source);
QString favoriteDetailSourceName(const FavoriteItem &item);
Instant favoriteDetailWhen(const FavoriteItem &item);
// Local date, unpadded: "2026/3/7".
QString favoriteDetailDateLabel(Instant time);
// "来自 " + source name + " " + date label.
QString favoriteDetailSubtitle(const FavoriteItem &item);
// The first text with something in it, trimmed; "" when none.
QString favoriteFirstFilled(const QStringList &texts);

// Whether the page shows the title on a line of its own: never for a text favourite, nor when
// the title merely repeats the content or (for a file) the file name.
bool favoriteShowsSeparateTitle(const FavoriteItem &item);
// A file favourite's name: its title, else the address's last non-empty segment, else
// "未命名文件".
QString favoriteFileName(const FavoriteItem &item);
// "未知大小", "512 B", "1.5 KB", "2.0 MB".
QString favoriteFormatBytes(std::optional<qint64> bytes);
// The creation time as the header shows it: local "yyyy-MM-dd HH:mm".
QString favoriteDetailStamp(Instant time);

} // namespace orvane
