#pragma once

#include "platform/secure_entry_codec.h"
#include "platform/secure_storage.h"

namespace orvane {

// Values sealed one per file in a private folder (0700, files 0600), each file replaced
// atomically. A file that is truncated, tampered with or sealed under another key reads as
// absent, and so does a link or anything else that is not a regular file (a write replaces
// it); only real input/output trouble fails a call.
class EncryptedFileStorage final : public SecureStorage
{
public:
    // Creates the folder when it is missing; fails with SecureStorageFailure when it cannot or
    // when the folder is a link.
    EncryptedFileStorage(QString folder, const DataKey &dataKey);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<QMap<QString, QString>> readAll() override;

    // The same operations, synchronously (files are small; the UI thread can afford them).
    std::optional<QString> readNow(const QString &key) const;
    void writeNow(const QString &key, const QString &value);
    void removeNow(const QString &key);
    QMap<QString, QString> readAllNow() const;

    QString filePathFor(const QString &key) const;
    const QString &folder() const { return folder_; }

    // Larger files are not ours: they read as absent instead of filling the memory.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

private:
    std::optional<SecureEntry> openFile(const QString &path) const;

    QString folder_;
    SecureEntryCodec codec_;
};

} // namespace orvane
