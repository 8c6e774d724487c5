#pragma once

#include "im/read/data_source.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class DataSourceStore;

// The pick's first option for an account's stored choice: the cloud option for `auto`, the
// local option for anything else or nothing.
OvixDataSource dskPreselectSource(std::optional<OvixDataSource> stored);
// The same over the store; a failed read counts as nothing stored.
QCoro::Task<OvixDataSource> dskLoadPreselect(std::shared_ptr<DataSourceStore> store, QString accid);

} // namespace orvane
