#include "sensitive/sensitive_file_store.h"

#include "platform/private_file_io.h"
#include "platform/secure_storage.h"
#include "sensitive/sha256_hex.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace orvane {
namespace {

constexpr qint64 kSensitiveMaxMetaBytes = 64 * 1024;

// rename() replaces the target name itself (a link there is replaced, never followed) in one
// step, so the name always holds a whole file.
void moveSensitiveFile(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw SecureStorageFailure(QStringLiteral("cannot move a word-list file: ")
                                   + QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

SensitiveFileStore::SensitiveFileStore(QString folder) : folder_(std::move(folder)) {}

QString SensitiveFileStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/orvane_sensitive");
}

QString SensitiveFileStore::path(const char *name) const { return folder_ + QLatin1Char('/') + QLatin1String(name); }

std::optional<SensitiveCache> SensitiveFileStore::load() const { return loadPair("words.txt", "meta.json"); }

std::optional<SensitiveCache> SensitiveFileStore::loadPrevious() const
{
    return loadPair("words.prev.txt", "meta.prev.json");
}

std::optional<SensitiveCache> SensitiveFileStore::loadPair(const char *wordsName, const char *metaName) const
{
    try {
        makePrivateFolder(folder_);
        std::optional<QByteArray> bytes = readPrivateFile(path(wordsName), kMaxListBytes);
        const std::optional<QByteArray> metaBytes = readPrivateFile(path(metaName), kSensitiveMaxMetaBytes);
        if (!bytes || !metaBytes)
            return std::nullopt;
        const std::optional<QString> metaText = strictUtf8(*metaBytes);
        std::optional<SensitiveMeta> meta = metaText ? SensitiveMeta::tryParseStored(*metaText) : std::nullopt;
        if (!meta || sha256Hex(*bytes) != meta->sha256)
            return std::nullopt;
        return SensitiveCache{std::move(*bytes), std::move(*meta)};
    } catch (const std::exception &) {
        return std::nullopt; // an unreadable pair is as good as none
    }
}

void SensitiveFileStore::commit(const QByteArray &bytes, const SensitiveMeta &meta) const
{
    makePrivateFolder(folder_);
    replacePrivateFile(path("words.incoming"), bytes);
    replacePrivateFile(path("meta.incoming"), meta.toJson());
    // The pair in force becomes the previous pair before either of its names changes. Only a
    // pair that verifies is kept: the halves of an interrupted commit must not push out a good
    // previous pair.
    if (const std::optional<SensitiveCache> current = load()) {
        replacePrivateFile(path("words.prev.txt"), current->bytes);
        replacePrivateFile(path("meta.prev.json"), current->meta.toJson());
    }
    moveSensitiveFile(path("words.incoming"), path("words.txt"));
    moveSensitiveFile(path("meta.incoming"), path("meta.json"));
}

} // namespace orvane
