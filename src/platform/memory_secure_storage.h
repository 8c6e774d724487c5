#pragma once

#include "platform/secure_storage.h"

namespace orvane {

// Values in a map for the life of the object: the storage of tests, and of a run in which
// no keychain could hand over the data key.
class MemorySecureStorage final : public SecureStorage
{
public:
    MemorySecureStorage() = default;
    explicit MemorySecureStorage(QMap<QString, QString> values) : values_(std::move(values)) {}

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<QMap<QString, QString>> readAll() override;

    // Makes reads (read, readAll) or changes (write, remove) fail, so that tests can show
    // how a store copes with a broken storage.
    void setFailReads(bool fail) { failReads_ = fail; }
    void setFailWrites(bool fail) { failWrites_ = fail; }

    // The values as they stand, without going through the asynchronous calls.
    const QMap<QString, QString> &values() const { return values_; }

private:
    void checkRead() const;
    void checkWrite() const;

    QMap<QString, QString> values_;
    bool failReads_ = false;
    bool failWrites_ = false;
};

} // namespace orvane
