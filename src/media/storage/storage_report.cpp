/*
 * Adds up stored bytes by kind and by conversation, and formats byte counts for display. The
 * report is built in one pass over the entries, which fills the totals and groups the
 * conversations, followed by a sort that puts the largest first. The layout and name lookups are
 * plain mappings from a kind.
 */
#include "media/storage/storage_report.h"

#include <QHash>
#include <algorithm>

namespace orvane::media {

QString storageKindName(StorageKind kind)
{
    switch (kind) {
    case StorageKind::messages:
        return QStringLiteral("messages");
    case StorageKind::media:
        return QStringLiteral("media");
    case StorageKind::images:
        return QStringLiteral("images");
    case StorageKind::cache:
        return QStringLiteral("cache");
    case StorageKind::other:
        break;
    }
    // Shared by the kind "other" and by a value outside the enum.
    return QStringLiteral("other");
}

std::optional<QString> StorageLayout::root(StorageKind kind) const
{
    switch (kind) {
    case StorageKind::messages:
        return messagesRoot;
    case StorageKind::media:
        return mediaRoot;
    case StorageKind::images:
        return imagesRoot;
    case StorageKind::cache:
        return cacheRoot;
    case StorageKind::other:
        break;
    }
    return otherRoot;
}

// Sums the kinds, not the conversations, so entries that belong to no conversation are included.
qint64 StorageReport::total() const
{
    qint64 sum = 0;
    for (const auto &[kind, bytes] : bytesByKind)
        sum += bytes;
    return sum;
}

qint64 StorageReport::bytesOf(StorageKind kind) const
{
    // A kind without entries has no key in the map; it reads as 0 and is not added.
    const auto found = bytesByKind.find(kind);
    return found == bytesByKind.end() ? 0 : found->second;
}

StorageReport buildStorageReport(const QList<StorageEntry> &entries, const QMap<QString, QString> &names)
{
    StorageReport report;
    QHash<QString, qsizetype> index; // key → position in first-seen order
    for (const StorageEntry &entry : entries) {
        // A negative size leaves the entry out altogether: it neither lowers a total nor creates a
        // conversation.
        if (entry.size < 0)
            continue;
        report.bytesByKind[entry.kind] += entry.size;
        // Trimmed before grouping, so " a " and "a" are one conversation. A blank key still counts
        // in the totals above.
        const QString key = entry.conversationKey.value_or(QString()).trimmed();
        if (key.isEmpty())
            continue;
        auto at = index.constFind(key);
        if (at == index.constEnd()) {
            const QString named = names.value(key).trimmed();
            // The size before the append is the new item's position, so the insert has to come
            // first. Positions stay valid when the list grows, where pointers would not.
            at = index.insert(key, report.conversations.size());
            report.conversations.append(StorageConversation{key, named.isEmpty() ? key : named, 0, {}});
        }
        StorageConversation &conversation = report.conversations[*at];
        conversation.bytes += entry.size;
        conversation.bytesByKind[entry.kind] += entry.size;
    }
    // Moves the items, so the positions in index no longer hold from here on. Keys are unique,
    // which makes the order the same for any order of entries.
    std::stable_sort(report.conversations.begin(), report.conversations.end(),
                     [](const StorageConversation &a, const StorageConversation &b) {
                         if (a.bytes != b.bytes)
                             return a.bytes > b.bytes;
                         return a.key < b.key;
                     });
    return report;
}

QString formatStorageBytes(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    // Units are powers of 1024 and MB is the largest: 1536 gives "1.5 KB", 1572864 gives "1.5 MB"
    // and 5 GiB gives "5120.0 MB".
    if (bytes >= 1048576)
        return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

} // namespace orvane::media
