#pragma once

#include "im/read/data_source.h"

#include <QCoro/QCoroTask>
#include <memory>

namespace orvane {

class AccountTextStore;
class SecureStorage;

// "<prefix>.data_source.<account id>", or ".guest" when no account is given.
QString dataSourceStorageKey(const std::optional<QString> &accid);

// Each account's data-source choice.
class DataSourceStore
{
public:
    virtual ~DataSourceStore() = default;
    // The stored choice; none when nothing usable is stored or the read fails.
    virtual QCoro::Task<std::optional<OvixDataSource>> load(std::optional<QString> accid) = 0;
    // Stores the choice; a storage failure reaches the caller.
    virtual QCoro::Task<void> save(std::optional<QString> accid, OvixDataSource source) = 0;
};

// The choice's name under dataSourceStorageKey in the secure storage; writes run in order.
class IoDataSourceStore final : public DataSourceStore
{
public:
    explicit IoDataSourceStore(std::shared_ptr<SecureStorage> storage);

    QCoro::Task<std::optional<OvixDataSource>> load(std::optional<QString> accid) override;
    QCoro::Task<void> save(std::optional<QString> accid, OvixDataSource source) override;

private:
    std::shared_ptr<AccountTextStore> texts_;
};

std::shared_ptr<DataSourceStore> createDataSourceStore();
std::shared_ptr<DataSourceStore> createDataSourceStore(std::shared_ptr<SecureStorage> storage);

} // namespace orvane
