/*
 * Stores key/value pairs as sealed files in one folder. The codec turns a key into a file name and
 * seals key and value together; the private file functions do the disk work. The asynchronous
 * calls run their synchronous twins without suspending, and a failure surfaces when the task is
 * awaited.
 */
#include "platform/encrypted_file_storage.h"

#include "platform/private_file_io.h"

#include <QDir>

namespace orvane {

EncryptedFileStorage::EncryptedFileStorage(QString folder, const DataKey &dataKey)
    : folder_(std::move(folder)), codec_(dataKey)
{
    makePrivateFolder(folder_);
}

QString EncryptedFileStorage::filePathFor(const QString &key) const
{
    return folder_ + QLatin1Char('/') + codec_.fileNameFor(key);
}

std::optional<SecureEntry> EncryptedFileStorage::openFile(const QString &path) const
{
    // A file of exactly 16777216 bytes is still read; one byte more counts as absent.
    const std::optional<QByteArray> sealed = readPrivateFile(path, kMaxFileSize);
    if (!sealed)
        return std::nullopt;
    return codec_.open(*sealed);
}

std::optional<QString> EncryptedFileStorage::readNow(const QString &key) const
{
    auto entry = openFile(filePathFor(key));
    // A file moved here from another key's name decrypts but names the other key.
    if (!entry || entry->key != key)
        return std::nullopt;
    return entry->value;
}

void EncryptedFileStorage::writeNow(const QString &key, const QString &value)
{
    replacePrivateFile(filePathFor(key), codec_.seal(key, value));
}

void EncryptedFileStorage::removeNow(const QString &key)
{
    removePrivateFile(filePathFor(key));
}

QMap<QString, QString> EncryptedFileStorage::readAllNow() const
{
    QMap<QString, QString> values;
    const QDir dir(folder_);
    const QStringList names =
        dir.entryList({QStringLiteral("*") + SecureEntryCodec::kFileSuffix}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        auto entry = openFile(dir.filePath(name));
        // The name is computed again from the decrypted key, so a copy under another name cannot
        // add or override an entry.
        if (entry && codec_.fileNameFor(entry->key) == name)
            values.insert(entry->key, entry->value);
    }
    return values;
}

QCoro::Task<std::optional<QString>> EncryptedFileStorage::read(QString key)
{
    co_return readNow(key);
}

QCoro::Task<void> EncryptedFileStorage::write(QString key, QString value)
{
    writeNow(key, value);
    // co_return makes this a coroutine, so an exception from writeNow() lands in the task instead
    // of leaving the call itself.
    co_return;
}

QCoro::Task<void> EncryptedFileStorage::remove(QString key)
{
    removeNow(key);
    co_return;
}

QCoro::Task<QMap<QString, QString>> EncryptedFileStorage::readAll()
{
    co_return readAllNow();
}

} // namespace orvane
