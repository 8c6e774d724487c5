#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class SecureStorage;

// Where the stale-team purge schedule keeps its slots, one text per account. Both calls
// may fail; the schedule copes.
class StaleTeamPurgeStore
{
public:
    virtual ~StaleTeamPurgeStore() = default;
    virtual QCoro::Task<std::optional<QString>> load(QString accountId) = 0;
    virtual QCoro::Task<void> save(QString accountId, QString text) = 0;
};

// The text in the platform's secure storage under stalePurgeStorageKey.
class IoStaleTeamPurgeStore final : public StaleTeamPurgeStore
{
public:
    explicit IoStaleTeamPurgeStore(std::shared_ptr<SecureStorage> storage);
    QCoro::Task<std::optional<QString>> load(QString accountId) override;
    QCoro::Task<void> save(QString accountId, QString text) override;

private:
    std::shared_ptr<SecureStorage> storage_;
};

// Texts by storage key for the life of the object.
class MemoryStaleTeamPurgeStore final : public StaleTeamPurgeStore
{
public:
    QCoro::Task<std::optional<QString>> load(QString accountId) override;
    QCoro::Task<void> save(QString accountId, QString text) override;

private:
    QMap<QString, QString> texts_;
};

std::shared_ptr<StaleTeamPurgeStore> createStaleTeamPurgeStore();
std::shared_ptr<StaleTeamPurgeStore> createStaleTeamPurgeStore(std::shared_ptr<SecureStorage> storage);
// The store a schedule takes at its first bind: in memory under the test harness
// (ORVANE_TEST_HARNESS=true), the secure storage otherwise.
std::shared_ptr<StaleTeamPurgeStore> purgeStoreForRuntime();

} // namespace orvane
