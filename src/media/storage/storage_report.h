#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <array>
#include <map>
#include <optional>
#include <set>

namespace orvane::media {

// What a file kept on the device is, in the order the storage page lists the kinds.
enum class StorageKind { messages, media, images, cache, other };

inline constexpr std::array<StorageKind, 5> kStorageKinds{StorageKind::messages, StorageKind::media,
                                                          StorageKind::images, StorageKind::cache,
                                                          StorageKind::other};

// "messages", "media", "images", "cache" or "other": the kind as it appears in keys.
QString storageKindName(StorageKind kind);

// One regular file found by a scan.
struct StorageEntry
{
    StorageKind kind = StorageKind::other;
    qint64 size = 0;
    std::optional<QString> conversationKey;

    bool operator==(const StorageEntry &) const = default;
};

// The folders of one scan. A root is a folder path ("/" joined) or none.
struct StorageLayout
{
    std::optional<QString> messagesRoot;
    std::optional<QString> mediaRoot;
    std::optional<QString> imagesRoot;
    std::optional<QString> cacheRoot;
    std::optional<QString> otherRoot;
    // Display names of conversations by key; a blank name falls back to the key.
    QMap<QString, QString> conversationNames;
    // The roots whose first-level folders are conversations. The chat caches of this build
    // keep one folder per file identity (a digest), which is no conversation, so they are
    // not listed and their files count by kind only.
    std::set<StorageKind> byConversation;

    std::optional<QString> root(StorageKind kind) const;

    bool operator==(const StorageLayout &) const = default;
};

using StorageKindBytes = std::map<StorageKind, qint64>;

struct StorageConversation
{
    QString key;
    QString name;
    qint64 bytes = 0;
    StorageKindBytes bytesByKind;

    bool operator==(const StorageConversation &) const = default;
};

// Bytes by kind (a kind without files has no entry) and the conversations, largest first.
struct StorageReport
{
    StorageKindBytes bytesByKind;
    QList<StorageConversation> conversations;

    qint64 total() const;
    qint64 bytesOf(StorageKind kind) const;

    bool operator==(const StorageReport &) const = default;
};

struct StorageSnapshot
{
    StorageLayout layout;
    StorageReport report;

    bool operator==(const StorageSnapshot &) const = default;
};

// Sums the entries by kind and by conversation (negative sizes skipped, keys trimmed, blank
// keys belong to none); names from `names`, else the key; conversations by bytes, largest
// first, then by key.
StorageReport buildStorageReport(const QList<StorageEntry> &entries, const QMap<QString, QString> &names = {});

// "1023 B", "1.0 KB", "1024.0 KB", "1.0 MB".
QString formatStorageBytes(qint64 bytes);

} // namespace orvane::media
