#include "im/team_exit_store.h"

#include "im/team_exit_ledger.h"
#include "platform/secure_storage.h"
#include "platform/secure_storage_factory.h"

namespace orvane {

IoTeamExitStore::IoTeamExitStore(std::shared_ptr<SecureStorage> storage) : storage_(std::move(storage)) {}

QCoro::Task<std::optional<QString>> IoTeamExitStore::load(QString accountId)
{
    auto storage = storage_;
    co_return co_await storage->read(teamExitStorageKey(accountId));
}

QCoro::Task<void> IoTeamExitStore::save(QString accountId, QString text)
{
    auto storage = storage_;
    co_await storage->write(teamExitStorageKey(accountId), text);
}

QCoro::Task<std::optional<QString>> MemoryTeamExitStore::load(QString accountId)
{
    const QString key = teamExitStorageKey(accountId);
    co_return texts_.contains(key) ? std::optional<QString>(texts_.value(key)) : std::nullopt;
}

QCoro::Task<void> MemoryTeamExitStore::save(QString accountId, QString text)
{
    texts_.insert(teamExitStorageKey(accountId), text);
    co_return;
}

std::shared_ptr<TeamExitStore> createTeamExitStore(std::shared_ptr<SecureStorage> storage)
{
    return std::make_shared<IoTeamExitStore>(std::move(storage));
}

std::shared_ptr<TeamExitStore> createTeamExitStore() { return createTeamExitStore(defaultSecureStorage()); }

} // namespace orvane
