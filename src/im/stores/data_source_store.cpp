/*
 * Remembers a data-source choice per account by storing its name as text. Loading parses the
 * stored text back into a choice, and an absent account is treated as the empty id throughout.
 */
#include "im/stores/data_source_store.h"

#include "platform/account_text_store.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"

namespace orvane {

// Also serves as the text store's key function, which passes a plain id that wraps into an
// optional. Absent and empty ids therefore end in the same key.
QString dataSourceStorageKey(const std::optional<QString> &accid)
{
    return accountStoreKey(QStringLiteral("data_source"), accid.value_or(QString()));
}

// No account and an empty one share the "guest" entry, so an absent account is passed on
// as the empty id.
IoDataSourceStore::IoDataSourceStore(std::shared_ptr<SecureStorage> storage)
    : texts_(std::make_shared<SecureAccountTextStore>(std::move(storage), dataSourceStorageKey))
{
}

QCoro::Task<std::optional<OvixDataSource>> IoDataSourceStore::load(std::optional<QString> accid)
{
    co_return parseOvixDataSource(co_await loadAccountTextOrNone(texts_, accid.value_or(QString())));
}

QCoro::Task<void> IoDataSourceStore::save(std::optional<QString> accid, OvixDataSource source)
{
    // Returns the text store's own task rather than awaiting it, so a storage failure surfaces
    // where the caller awaits.
    return texts_->save(accid.value_or(QString()), ovixDataSourceName(source));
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
