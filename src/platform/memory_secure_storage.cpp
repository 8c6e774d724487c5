/*
 * Serves the storage calls from an in-memory map, with switches that make reads or changes throw;
 * the check comes before the map is touched, so a refused change leaves the values as they were.
 */
#include "platform/memory_secure_storage.h"

namespace orvane {

void MemorySecureStorage::checkRead() const
{
    if (failReads_)
        throw SecureStorageFailure(QStringLiteral("read refused"));
}

void MemorySecureStorage::checkWrite() const
{
    if (failWrites_)
        throw SecureStorageFailure(QStringLiteral("write refused"));
}

QCoro::Task<std::optional<QString>> MemorySecureStorage::read(QString key)
{
    checkRead();
    const auto found = values_.constFind(key);
    // A missing key gives none, while a stored empty string is returned as a value.
    if (found == values_.cend())
        co_return std::nullopt;
    co_return *found;
}

QCoro::Task<void> MemorySecureStorage::write(QString key, QString value)
{
    checkWrite();
    values_.insert(key, value);
    co_return;
}

QCoro::Task<void> MemorySecureStorage::remove(QString key)
{
    checkWrite();
    values_.remove(key);
    co_return;
}

QCoro::Task<QMap<QString, QString>> MemorySecureStorage::readAll()
{
    checkRead();
    co_return values_;
}

} // namespace orvane
