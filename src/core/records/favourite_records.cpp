/*
 * Parses favourites and pages of them, and picks the title shown for each. The caller's clock is
 * handed down from the page to its items, where it dates those without a usable creation time.
 * displayTitle works from the stored fields on every call and tries the title, the address and the
 * content before a fixed name.
 */
#include "core/records/favourite_records.h"

#include "core/records/friend_records.h"
#include "core/base/json_read.h"
#include "core/base/text_cut.h"

#include <QStringList>

namespace orvane {
namespace {

constexpr qsizetype kFavouriteContentTitleLength = 40;

// The first source-name key holding a text with something in it; other values are passed over.
std::optional<QString> favouriteSourceNameOf(const Json &map)
{
    for (const char *key : {"source_name", "conversation_name", "team_name", "peer_name"}) {
        if (auto name = readTrimmedText(map, key))
            return name;
    }
    return std::nullopt;
}

// Absent and blank texts both come out as "", so displayTitle has a single condition to test.
QString favouriteTrimmed(const std::optional<QString> &text) { return text ? text->trimmed() : QString(); }

} // namespace

FavoriteItem FavoriteItem::fromJson(const Json &map, const Clock &clock)
{
    FavoriteItem f;
    const auto id = readNumber(map, "id");
    if (!id)
        throw JsonParseError(QStringLiteral("id"), QStringLiteral("is missing"));
    f.id = *id;
    f.favType = readText(map, "fav_type").value_or(QString());
    f.title = readText(map, "title");
    f.content = readText(map, "content");
    f.url = readText(map, "url");
    f.thumbUrl = readText(map, "thumb_url");
    f.sizeBytes = readNumber(map, "size_bytes");
    f.tags = readText(map, "tags");
    f.source = readText(map, "source");
    f.createdAt = readTime(map, "created_at").value_or(clock.nowMicros());
    f.sourceName = favouriteSourceNameOf(map);
    f.messageAt = readTime(map, "message_at");
    return f;
}

QString FavoriteItem::displayTitle() const
{
    if (const QString t = favouriteTrimmed(title); !t.isEmpty())
        return t;
    const QString address = favouriteTrimmed(url);
    if (favType == QStringLiteral("link") && !address.isEmpty())
        return address;
    if (favType == QStringLiteral("image") || favType == QStringLiteral("file")) {
        // Skipping empty parts makes a trailing slash harmless: "a/b/c.png/" gives "c.png". An
        // empty address, or one of slashes alone, leaves no segments and falls through to the
        // content.
        const QStringList segments = address.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!segments.isEmpty())
            return segments.last();
    }
    if (const QString text = favouriteTrimmed(content); !text.isEmpty()) {
        // The size counts UTF-16 units: a text of 40 is shown whole, while one of 41 is cut and
        // gets the ellipsis.
        if (text.size() <= kFavouriteContentTitleLength)
            return text;
        return cutToCodeUnits(text, kFavouriteContentTitleLength) + QStringLiteral("…");
    }
    // Also reached by a "text" favourite that has nothing but a url, since addresses serve as
    // titles just for links, images and files.
    return kUnnamedFavoriteTitle;
}

FavoriteItem FavoriteItem::copyWithDetail(std::optional<Instant> detailMessageAt,
                                          std::optional<QString> detailSourceName) const
{
    FavoriteItem copy = *this;
    // Both fields are overwritten even by none, unlike a patch that skips unset values. To keep a
    // stored value, the caller has to pass it in again.
    copy.messageAt = detailMessageAt;
    copy.sourceName = std::move(detailSourceName);
    return copy;
}

FavoriteListPage parseFavoriteListPage(const Json &reply, const Clock &clock)
{
    FavoriteListPage page;
    page.items = parseItems(reply, [&clock](const Json &item) { return FavoriteItem::fromJson(item, clock); });
    if (const Json *cursor = jsonMember(reply, "next_cursor"); cursor && cursor->is_number())
        page.nextCursor = jsonInteger(*cursor);
    return page;
}

} // namespace orvane
