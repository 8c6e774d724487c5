/*
 * Builds the ordered page list of the emoji panel and the grid arithmetic its pages are drawn
 * with. EmojiGridGeometry::of fixes columns and cell size for a width; cellRect maps an index to
 * its square and indexAt maps a point back.
 */
#include "chat/composer/ovix_emoji_pages.h"

#include "chat/composer/ovix_emoji_data.h"

#include <algorithm>
#include <cmath>

namespace orvane {

QList<OvixEmojiPage> ovixEmojiPages(const QStringList &recent, const QList<StickerItem> &stickers)
{
    const QList<OvixEmojiCategory> &categories = ovixEmojiCategories();
    QList<OvixEmojiPage> pages;
    // The recent page is never empty: without picks it shows the first category's emoji.
    pages.append({QStringLiteral("recent"), QStringLiteral("最近"), recent.isEmpty() ? categories.first().emoji : recent, {}});
    for (const OvixEmojiCategory &category : categories)
        pages.append({category.key, category.label, category.emoji, {}});
    if (!stickers.isEmpty())
        pages.append({QStringLiteral("custom"), QStringLiteral("自定义"), {}, stickers});
    return pages;
}

EmojiGridGeometry EmojiGridGeometry::of(int width, int count)
{
    EmojiGridGeometry geometry;
    geometry.count = std::max(0, count);
    if (width <= 0)
        return geometry;
    geometry.columns = std::max(1, static_cast<int>(std::ceil(width / kMaxCell)));
    // A fractional cell lets the columns fill the width exactly: 500 across 8 columns gives 62.5.
    geometry.cell = static_cast<double>(width) / geometry.columns;
    return geometry;
}

// Rounds up: 33 items in 8 columns give (33 + 7) / 8 = 5 rows.
int EmojiGridGeometry::rows() const { return (count + columns - 1) / columns; }

int EmojiGridGeometry::height() const { return static_cast<int>(std::ceil(rows() * cell)); }

QRectF EmojiGridGeometry::cellRect(int index) const
{
    return {(index % columns) * cell, (index / columns) * cell, cell, cell};
}

int EmojiGridGeometry::indexAt(QPointF point) const
{
    // Tested before the casts, which cut toward zero and would put a point just outside into
    // column or row 0.
    if (point.x() < 0 || point.y() < 0)
        return -1;
    const int column = static_cast<int>(point.x() / cell);
    const int row = static_cast<int>(point.y() / cell);
    // Without this, a point right of the last column would hit the first cell of the next row.
    if (column >= columns)
        return -1;
    const int index = row * columns + column;
    // The unfilled places of the last row, and anything below it, give -1.
    return index < count ? index : -1;
}

} // namespace orvane
