/*
 * Stores one purge text per account, either in secure storage or in a map, and picks between the
 * two for the running program. Both kinds build their keys with stalePurgeStorageKey, and neither
 * looks into the text.
 */
#include "im/stale_purge_store.h"

#include "im/stale_purge_codec.h"
#include "platform/secure_storage.h"
#include "platform/secure_storage_factory.h"

namespace orvane {

IoStaleTeamPurgeStore::IoStaleTeamPurgeStore(std::shared_ptr<SecureStorage> storage) : storage_(std::move(storage)) {}

QCoro::Task<std::optional<QString>> IoStaleTeamPurgeStore::load(QString accountId)
{
    // Holds the storage for the length of the read, so the store itself may go away while the call
    // is suspended.
    auto storage = storage_;
    co_return co_await storage->read(stalePurgeStorageKey(accountId));
}

QCoro::Task<void> IoStaleTeamPurgeStore::save(QString accountId, QString text)
{
    auto storage = storage_;
    co_await storage->write(stalePurgeStorageKey(accountId), text);
}

QCoro::Task<std::optional<QString>> MemoryStaleTeamPurgeStore::load(QString accountId)
{
    const QString key = stalePurgeStorageKey(accountId);
    // Testing for the key tells a saved empty text from nothing saved, which value() alone would
    // not.
    co_return texts_.contains(key) ? std::optional<QString>(texts_.value(key)) : std::nullopt;
}

QCoro::Task<void> MemoryStaleTeamPurgeStore::save(QString accountId, QString text)
{
    texts_.insert(stalePurgeStorageKey(accountId), text);
    co_return;
}

std::shared_ptr<StaleTeamPurgeStore> createStaleTeamPurgeStore(std::shared_ptr<SecureStorage> storage)
{
    return std::make_shared<IoStaleTeamPurgeStore>(std::move(storage));
}

std::shared_ptr<StaleTeamPurgeStore> createStaleTeamPurgeStore()
{
    return createStaleTeamPurgeStore(defaultSecureStorage());
}

std::shared_ptr<StaleTeamPurgeStore> purgeStoreForRuntime()
{
    // The match is exact: "1" or "TRUE" selects secure storage. Each call under the harness makes
    // a new, empty store, so texts are not shared between two of them.
    if (qEnvironmentVariable("ORVANE_TEST_HARNESS") == QLatin1String("true"))
        return std::make_shared<MemoryStaleTeamPurgeStore>();
    return createStaleTeamPurgeStore();
}

} // namespace orvane
