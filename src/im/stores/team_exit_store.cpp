/*
 * Builds the per-account text stores for team exits, in memory or over a secure storage, all keyed
 * by teamExitStorageKey; without an argument the default secure storage is used.
 */
#include "im/stores/team_exit_store.h"

#include "im/teams/team_exit_ledger.h"
#include "platform/secure_storage_factory.h"

namespace orvane {

MemoryTeamExitStore::MemoryTeamExitStore() : MemoryAccountTextStore(teamExitStorageKey) {}

std::shared_ptr<TeamExitStore> createTeamExitStore(std::shared_ptr<SecureStorage> storage)
{
    return std::make_shared<SecureAccountTextStore>(std::move(storage), teamExitStorageKey);
}

std::shared_ptr<TeamExitStore> createTeamExitStore() { return createTeamExitStore(defaultSecureStorage()); }

} // namespace orvane
