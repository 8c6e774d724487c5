#include "im/read/data_source_controller.h"

#include "im/stores/data_source_store.h"

#include <QPointer>

namespace orvane {

DataSourceController::DataSourceController(bool localDefault, std::shared_ptr<DataSourceStore> store)
    : localDefault_(localDefault), store_(std::move(store))
{
}

DataSourceController::~DataSourceController() = default;

QCoro::Task<void> DataSourceController::bindAccount(std::optional<QString> accid)
{
    if (accid && accid->isEmpty())
        accid.reset();
    accid_ = accid;
    const quint64 serial = ++bindSerial_;
    QPointer<DataSourceController> self(this);
    auto store = store_;
    const std::optional<OvixDataSource> loaded = co_await store->load(accid);
    // Of two overlapping binds only the later one may set the choice: the earlier account's
    // answer must not become the later account's choice.
    if (!self || serial != bindSerial_)
        co_return;
    stored_ = loaded;
    Q_EMIT changed();
}

QCoro::Task<void> DataSourceController::setRuntime(OvixDataSource source)
{
    stored_ = source;
    QPointer<DataSourceController> self(this);
    auto store = store_;
    co_await store->save(accid_, source);
    if (self)
        Q_EMIT changed();
}

} // namespace orvane

#include "moc_data_source_controller.cpp"
