#pragma once

#include "im/read/data_source.h"

#include <QCoro/QCoroTask>
#include <memory>

namespace orvane {

class SecureStorage;
class StoreWriteChain;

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

class IoDataSourceStore final : public DataSourceStore
{
public:
    explicit IoDataSourceStore(std::shared_ptr<SecureStorage> storage);
    ~IoDataSourceStore() override;

    QCoro::Task<std::optional<OvixDataSource>> load(std::optional<QString> accid) override;
    QCoro::Task<void> save(std::optional<QString> accid, OvixDataSource source) override;

private:
    std::shared_ptr<SecureStorage> storage_;
    std::unique_ptr<StoreWriteChain> writes_;
};

std::shared_ptr<DataSourceStore> createDataSourceStore();
std::shared_ptr<DataSourceStore> createDataSourceStore(std::shared_ptr<SecureStorage> storage);

} // namespace orvane
