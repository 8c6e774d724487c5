#pragma once

#include "platform/account_text_store.h"

namespace orvane {

// Where the team exit ledger of each account is kept, as one text under teamExitStorageKey.
using TeamExitStore = AccountTextStore;

class MemoryTeamExitStore final : public MemoryAccountTextStore
{
public:
    MemoryTeamExitStore();
};

std::shared_ptr<TeamExitStore> createTeamExitStore();
std::shared_ptr<TeamExitStore> createTeamExitStore(std::shared_ptr<SecureStorage> storage);

} // namespace orvane
