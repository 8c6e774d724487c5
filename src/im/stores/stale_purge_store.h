#pragma once

#include "platform/account_text_store.h"

namespace orvane {

// Where the stale-team purge schedule keeps its slots, one text per account under
// stalePurgeStorageKey.
using StaleTeamPurgeStore = AccountTextStore;

class MemoryStaleTeamPurgeStore final : public MemoryAccountTextStore
{
public:
    MemoryStaleTeamPurgeStore();
};

std::shared_ptr<StaleTeamPurgeStore> createStaleTeamPurgeStore();
std::shared_ptr<StaleTeamPurgeStore> createStaleTeamPurgeStore(std::shared_ptr<SecureStorage> storage);
// The store a schedule takes at its first bind: in memory under the test harness
// (ORVANE_TEST_HARNESS=true), the secure storage otherwise.
std::shared_ptr<StaleTeamPurgeStore> purgeStoreForRuntime();

} // namespace orvane
