#include "im/stores/data_source_store.h"

#include "platform/secure_storage.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"
#include "platform/store_write_chain.h"

namespace orvane {

QString dataSourceStorageKey(const std::optional<QString> &accid)
{
    return accountStoreKey(QStringLiteral("data_source"), accid.value_or(QString()));
}

IoDataSourceStore::IoDataSourceStore(std::shared_ptr<SecureStorage> storage)
    : storage_(std::move(storage)), writes_(std::make_unique<StoreWriteChain>(QStringLiteral("data source")))
{
}

IoDataSourceStore::~IoDataSourceStore() = default;

QCoro::Task<std::optional<OvixDataSource>> IoDataSourceStore::load(std::optional<QString> accid)
{
    try {
        co_return parseOvixDataSource(co_await storage_->read(dataSourceStorageKey(accid)));
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> IoDataSourceStore::save(std::optional<QString> accid, OvixDataSource source)
{
    auto storage = storage_;
    return writes_->runChecked([storage, key = dataSourceStorageKey(accid), name = ovixDataSourceName(source)] {
        return storage->write(key, name);
    });
}

std::shared_ptr<DataSourceStore> createDataSourceStore(std::shared_ptr<SecureStorage> storage)
{
    return std::make_shared<IoDataSourceStore>(std::move(storage));
}

std::shared_ptr<DataSourceStore> createDataSourceStore()
{
    return createDataSourceStore(defaultSecureStorage());
}

} // namespace orvane
