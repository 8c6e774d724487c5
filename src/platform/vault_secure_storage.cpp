#include "platform/vault_secure_storage.h"

#include "core/async/deadline.h"
#include "core/base/debug_log.h"
#include "platform/data_key_vault.h"
#include "platform/encrypted_file_storage.h"
#include "platform/memory_secure_storage.h"

#include <QCoro/QCoroSignal>

namespace orvane {

VaultSecureStorage::VaultSecureStorage(QString folder, std::shared_ptr<DataKeyVault> vault,
                                       std::chrono::milliseconds keyLimit, TimerSource &timers)
    : folder_(std::move(folder)), vault_(std::move(vault)), keyLimit_(keyLimit), timers_(timers)
{
}

VaultSecureStorage::~VaultSecureStorage() = default;

QCoro::Task<void> VaultSecureStorage::open()
{
    try {
        const DataKey key = co_await withTimeout(vault_->obtainKey(), keyLimit_,
                                                 QStringLiteral("keychain"), timers_);
        backend_ = std::make_unique<EncryptedFileStorage>(folder_, key);
        onDisk_ = true;
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("secure storage: values are kept in memory for this run only (")
                 + failureText(failure) + QLatin1Char(')'));
        backend_ = std::make_unique<MemorySecureStorage>();
        onDisk_ = false;
    }
    opening_ = false;
    Q_EMIT opened();
}

QCoro::Task<SecureStorage *> VaultSecureStorage::backend()
{
    if (!backend_) {
        if (!opening_) {
            // The first caller opens; everybody after it waits for the same opening, and the
            // waiters resume in the order in which they arrived.
            opening_ = true;
            co_await open();
        } else {
            co_await qCoro(this, &VaultSecureStorage::opened);
        }
    }
    co_return backend_.get();
}

QCoro::Task<std::optional<QString>> VaultSecureStorage::read(QString key)
{
    SecureStorage *target = co_await backend();
    co_return co_await target->read(key);
}

QCoro::Task<void> VaultSecureStorage::write(QString key, QString value)
{
    SecureStorage *target = co_await backend();
    co_await target->write(key, value);
}

QCoro::Task<void> VaultSecureStorage::remove(QString key)
{
    SecureStorage *target = co_await backend();
    co_await target->remove(key);
}

QCoro::Task<QMap<QString, QString>> VaultSecureStorage::readAll()
{
    SecureStorage *target = co_await backend();
    co_return co_await target->readAll();
}

} // namespace orvane
