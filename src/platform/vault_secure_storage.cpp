#include "platform/vault_secure_storage.h"

#include "core/async/deadline.h"
#include "core/base/debug_log.h"
#include "platform/data_key_vault.h"
#include "platform/encrypted_file_storage.h"
#include "platform/memory_secure_storage.h"
#include "platform/secure_entry_codec.h"

#include <QDir>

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

bool VaultSecureStorage::answersEmpty() const
{
    // Once the key is asked for, a write may be on its way: every call then waits its turn.
    if (backend_ || opening_ || folder_.isEmpty())
        return false;
    // Read each time, not once: what another start of the program sealed there counts.
    const QDir dir(folder_);
    return !dir.exists()
           || dir.entryList({QStringLiteral("*") + SecureEntryCodec::kFileSuffix}, QDir::Files | QDir::Hidden).isEmpty();
}

QCoro::Task<void> VaultSecureStorage::openAhead(std::shared_ptr<VaultSecureStorage> storage)
{
    co_await storage->backend();
}

QCoro::Task<std::optional<QString>> VaultSecureStorage::read(QString key)
{
    if (answersEmpty())
        co_return std::nullopt;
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
    if (answersEmpty())
        co_return;
    SecureStorage *target = co_await backend();
    co_await target->remove(key);
}

QCoro::Task<QMap<QString, QString>> VaultSecureStorage::readAll()
{
    if (answersEmpty())
        co_return {};
    SecureStorage *target = co_await backend();
    co_return co_await target->readAll();
}

} // namespace orvane

#include "moc_vault_secure_storage.cpp"
