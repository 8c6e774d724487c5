#pragma once

#include "im/read/data_source.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>

namespace orvane {

class DataSourceStore;

// The data-source choice of the signed-in account (or of the guest), which the read model
// follows: every change is announced through changed().
class DataSourceController : public QObject
{
    Q_OBJECT
public:
    DataSourceController(bool localDefault, std::shared_ptr<DataSourceStore> store);
    ~DataSourceController() override;

    DataSourceChoice choice() const { return resolveOvixDataSource(localDefault_, stored_); }
    OvixDataSource effective() const { return choice().source; }

    const std::optional<QString> &accid() const { return accid_; }
    const std::optional<OvixDataSource> &stored() const { return stored_; }

    // Binds the account (an empty id is the guest) and takes its stored choice; the
    // previous choice stays in effect until the store answers.
    QCoro::Task<void> bindAccount(std::optional<QString> accid);
    // Takes the choice at once and stores it for the bound account; a failed write reaches
    // the caller and announces nothing.
    QCoro::Task<void> setRuntime(OvixDataSource source);

Q_SIGNALS:
    void changed();

private:
    bool localDefault_;
    std::shared_ptr<DataSourceStore> store_;
    std::optional<QString> accid_;
    std::optional<OvixDataSource> stored_;
    quint64 bindSerial_ = 0;
};

} // namespace orvane
