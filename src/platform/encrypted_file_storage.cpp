#include "platform/encrypted_file_storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orvane {
namespace {

constexpr QFileDevice::Permissions kPrivateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

EncryptedFileStorage::EncryptedFileStorage(QString folder, const DataKey &dataKey)
    : folder_(std::move(folder)), codec_(dataKey)
{
    if (folder_.isEmpty() || !QDir().mkpath(folder_))
        throw SecureStorageFailure(QStringLiteral("cannot create the storage folder"));
    if (!QFile::setPermissions(folder_, kPrivateFolder))
        throw SecureStorageFailure(QStringLiteral("cannot make the storage folder private"));
}

QString EncryptedFileStorage::filePathFor(const QString &key) const
{
    return folder_ + QLatin1Char('/') + codec_.fileNameFor(key);
}

std::optional<SecureEntry> EncryptedFileStorage::openFile(const QString &path) const
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw SecureStorageFailure(QStringLiteral("cannot open a stored value: ") + file.errorString());
    if (file.size() > kMaxFileSize)
        return std::nullopt;
    const QByteArray sealed = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw SecureStorageFailure(QStringLiteral("cannot read a stored value: ") + file.errorString());
    return codec_.open(sealed);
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
    QSaveFile file(filePathFor(key));
    if (!file.open(QIODevice::WriteOnly))
        throw SecureStorageFailure(QStringLiteral("cannot write a stored value: ") + file.errorString());
    file.setPermissions(kPrivateFile);
    const QByteArray sealed = codec_.seal(key, value);
    if (file.write(sealed) != sealed.size() || !file.commit())
        throw SecureStorageFailure(QStringLiteral("cannot write a stored value: ") + file.errorString());
}

void EncryptedFileStorage::removeNow(const QString &key)
{
    QFile file(filePathFor(key));
    if (file.exists() && !file.remove())
        throw SecureStorageFailure(QStringLiteral("cannot remove a stored value: ") + file.errorString());
}

QMap<QString, QString> EncryptedFileStorage::readAllNow() const
{
    QMap<QString, QString> values;
    const QDir dir(folder_);
    const QStringList names =
        dir.entryList({QStringLiteral("*") + SecureEntryCodec::kFileSuffix}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        auto entry = openFile(dir.filePath(name));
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
