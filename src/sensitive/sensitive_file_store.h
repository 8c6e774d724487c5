#pragma once

#include "sensitive/sensitive_meta.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace orvane {

// The last verified word lists on disk: the pair in force ("words.txt", "meta.json"), the
// pair before it (".prev") and, during a commit, the new pair (".incoming"). A pair counts
// only when its meta passes the field rules and the digest of its words matches it.
class SensitiveFileStore
{
public:
    // A stored list larger than this is not read (nor downloaded).
    static constexpr qint64 kMaxListBytes = 32 * 1024 * 1024;

    explicit SensitiveFileStore(QString folder);
    // "orvane_sensitive" under the application's data folder.
    static QString defaultFolder();

    const QString &folder() const { return folder_; }

    // None when the pair is missing, damaged or unreadable.
    std::optional<SensitiveCache> load() const;
    std::optional<SensitiveCache> loadPrevious() const;
    // Makes the pair current, keeping the one in force as the previous pair. The steps run in
    // an order that lets a load after an interruption at any point find a pair that verifies.
    // Fails with SecureStorageFailure.
    void commit(const QByteArray &bytes, const SensitiveMeta &meta) const;

private:
    std::optional<SensitiveCache> loadPair(const char *wordsName, const char *metaName) const;
    QString path(const char *name) const;

    QString folder_;
};

} // namespace orvane
