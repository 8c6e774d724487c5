#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class SecureStorage;

// Where the team exit ledger of each account is kept, as one text under
// teamExitStorageKey. Both calls may fail; the ledger copes.
class TeamExitStore
{
public:
    virtual ~TeamExitStore() = default;
    virtual QCoro::Task<std::optional<QString>> load(QString accountId) = 0;
    virtual QCoro::Task<void> save(QString accountId, QString text) = 0;
};

class IoTeamExitStore final : public TeamExitStore
{
public:
    explicit IoTeamExitStore(std::shared_ptr<SecureStorage> storage);
    QCoro::Task<std::optional<QString>> load(QString accountId) override;
    QCoro::Task<void> save(QString accountId, QString text) override;

private:
    std::shared_ptr<SecureStorage> storage_;
};

class MemoryTeamExitStore final : public TeamExitStore
{
public:
    QCoro::Task<std::optional<QString>> load(QString accountId) override;
    QCoro::Task<void> save(QString accountId, QString text) override;

    const QMap<QString, QString> &texts() const { return texts_; }

private:
    QMap<QString, QString> texts_;
};

std::shared_ptr<TeamExitStore> createTeamExitStore();
std::shared_ptr<TeamExitStore> createTeamExitStore(std::shared_ptr<SecureStorage> storage);

} // namespace orvane
