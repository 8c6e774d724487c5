#include "signin/source_preselect.h"

#include "im/stores/data_source_store.h"

namespace orvane {

OvixDataSource dskPreselectSource(std::optional<OvixDataSource> stored)
{
    return stored == OvixDataSource::Auto ? OvixDataSource::Auto : OvixDataSource::Local;
}

QCoro::Task<OvixDataSource> dskLoadPreselect(std::shared_ptr<DataSourceStore> store, QString accid)
{
    std::optional<OvixDataSource> stored;
    try {
        stored = co_await store->load(accid);
    } catch (...) {
        stored.reset();
    }
    co_return dskPreselectSource(stored);
}

} // namespace orvane
