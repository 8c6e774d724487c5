/*
 * Works out the wording and times the favourite detail page shows from a favourite record. Gaps
 * are closed by trying sources in a fixed order that ends in a value that is never blank, so
 * callers need no empty case for the source name or the date. presentFavoriteDetail writes the
 * result into a copy of the record, while favoriteDetailSourceName and favoriteDetailWhen repeat
 * the search without the earlier item, so they also accept a record that was never filled. Nothing
 * is stored here between calls.
 */
#include "favorites/detail/favorite_detail_present.h"

#include "im/favourites/favourite_source_hints.h"

#include <QDateTime>

namespace orvane {
namespace {

// Absent and blank text both come out empty, so callers need one isEmpty check.
QString favoriteDetailTrimmed(const std::optional<QString> &text) { return text ? text->trimmed() : QString(); }

// An Instant counts microseconds and Qt takes milliseconds: 1500999 becomes 1500, the rest is
// dropped.
QDateTime favoriteDetailLocal(Instant time) { return QDateTime::fromMSecsSinceEpoch(time / 1000).toLocalTime(); }

} // namespace

QString favoriteFirstFilled(const QStringList &texts)
{
    for (const QString &text : texts) {
        if (const QString trimmed = text.trimmed(); !trimmed.isEmpty())
            return trimmed;
    }
    return QString();
}

QString favoriteSourceFallback(const std::optional<QString> &source)
{
    const QString kind = favoriteDetailTrimmed(source);
    if (kind == QStringLiteral("group"))
        return QStringLiteral("群聊");
    if (kind == QStringLiteral("chat"))
        return QStringLiteral("私聊");
    if (kind == QStringLiteral("moment"))
        return QStringLiteral("朋友圈");
    if (kind == QStringLiteral("web"))
        return QStringLiteral("网页");
    return kind.isEmpty() ? QStringLiteral("收藏") : kind;
}

FavoriteItem presentFavoriteDetail(const FavoriteItem &item, const std::optional<FavoriteItem> &keep)
{
    const std::optional<FavoriteSourceHint> hint = favoriteSourceHintOf(item.id);
    // What was shown may itself be the fallback of an older, thinner record: only a real name
    // is kept, so a refresh that now knows the source kind names it.
    QString kept = keep ? keep->sourceName.value_or(QString()).trimmed() : QString();
    // Example: an item without a source was shown as "收藏"; when the reply says "group" but has no
    // name, the old label is cleared and "群聊" wins.
    if (keep && kept == favoriteSourceFallback(keep->source))
        kept.clear();
    const QString name = favoriteFirstFilled({item.sourceName.value_or(QString()), kept,
                                              hint ? hint->sourceName : QString(),
                                              favoriteSourceFallback(item.source)});
    // Each later source is tried only while the time is still unset; createdAt closes the chain,
    // so a time is always passed on.
    std::optional<Instant> when = item.messageAt;
    if (!when && keep)
        when = keep->messageAt;
    if (!when && hint)
        when = hint->messageAt;
    if (!when)
        when = item.createdAt;
    return item.copyWithDetail(when, name);
}

QString favoriteDetailSourceName(const FavoriteItem &item)
{
    const std::optional<FavoriteSourceHint> hint = favoriteSourceHintOf(item.id);
    const QString name = favoriteFirstFilled({item.sourceName.value_or(QString()), hint ? hint->sourceName : QString()});
    return name.isEmpty() ? favoriteSourceFallback(item.source) : name;
}

Instant favoriteDetailWhen(const FavoriteItem &item)
{
    if (item.messageAt)
        return *item.messageAt;
    if (const std::optional<FavoriteSourceHint> hint = favoriteSourceHintOf(item.id); hint && hint->messageAt)
        return *hint->messageAt;
    return item.createdAt;
}

QString favoriteDetailDateLabel(Instant time)
{
    const QDate date = favoriteDetailLocal(time).date();
    return QStringLiteral("%1/%2/%3").arg(date.year()).arg(date.month()).arg(date.day());
}

QString favoriteDetailSubtitle(const FavoriteItem &item)
{
    return QStringLiteral("来自 ") + favoriteDetailSourceName(item) + QLatin1Char(' ')
        + favoriteDetailDateLabel(favoriteDetailWhen(item));
}

QString favoriteFileName(const FavoriteItem &item)
{
    if (const QString title = favoriteDetailTrimmed(item.title); !title.isEmpty())
        return title;
    // Skipping empty parts makes a trailing slash harmless: "docs/a.pdf/" gives "a.pdf".
    const QStringList segments = favoriteDetailTrimmed(item.url).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return segments.isEmpty() ? QStringLiteral("未命名文件") : segments.last();
}

bool favoriteShowsSeparateTitle(const FavoriteItem &item)
{
    const QString title = favoriteDetailTrimmed(item.title);
    const QString content = favoriteDetailTrimmed(item.content);
    if (title.isEmpty() || item.favType == QStringLiteral("text"))
        return false;
    if (!content.isEmpty() && content == title)
        return false;
    // The title is not empty here, so favoriteFileName returns that same title and a file
    // favourite gets no separate line.
    return !(item.favType == QStringLiteral("file") && title == favoriteFileName(item));
}

QString favoriteFormatBytes(std::optional<qint64> bytes)
{
    if (!bytes)
        return QStringLiteral("未知大小");
    const qint64 n = *bytes;
    if (n < 1024)
        return QString::number(n) + QStringLiteral(" B");
    // The unit changes exactly at the power of 1024: 1536 gives "1.5 KB" and 1048576 "1.0 MB". MB
    // is the largest unit, so 1073741824 reads "1024.0 MB".
    if (n >= 1048576)
        return QString::number(double(n) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(n) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

QString favoriteDetailStamp(Instant time)
{
    return favoriteDetailLocal(time).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace orvane
