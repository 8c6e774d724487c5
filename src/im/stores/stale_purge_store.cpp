/*
 * Builds the per-account text stores for the stale-team purge, all keyed by stalePurgeStorageKey,
 * and picks between memory and secure storage at run time.
 */
#include "im/stores/stale_purge_store.h"

#include "im/housekeeping/stale_purge_codec.h"
#include "platform/secure_storage_factory.h"

namespace orvane {

MemoryStaleTeamPurgeStore::MemoryStaleTeamPurgeStore() : MemoryAccountTextStore(stalePurgeStorageKey) {}

std::shared_ptr<StaleTeamPurgeStore> createStaleTeamPurgeStore(std::shared_ptr<SecureStorage> storage)
{
    return std::make_shared<SecureAccountTextStore>(std::move(storage), stalePurgeStorageKey);
}

std::shared_ptr<StaleTeamPurgeStore> createStaleTeamPurgeStore()
{
    return createStaleTeamPurgeStore(defaultSecureStorage());
}

std::shared_ptr<StaleTeamPurgeStore> purgeStoreForRuntime()
{
    // Only the exact value "true" selects memory; an unset variable reads as an empty string and
    // leads to the secure storage.
    if (qEnvironmentVariable("ORVANE_TEST_HARNESS") == QLatin1String("true"))
        return std::make_shared<MemoryStaleTeamPurgeStore>();
    return createStaleTeamPurgeStore();
}

} // namespace orvane
