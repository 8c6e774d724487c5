#pragma once

#include "im/read/data_source.h"
#include "signin/source_preselect.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class DataSourceStore;
class ProfileApi;

// "历史同步：按账号等级" without a day count (absent or below 1), else "历史同步：" n " 天".
QString dskCloudHistorySubtitle(std::optional<int> days);

struct DskSourcePickActions
{
    std::function<void(OvixDataSource)> onSelect; // a different option was tapped
    std::function<void()> onConfirm;               // "继续"
};

// The data-source pick at the end of a desktop sign-in: the local option binds `local` (the
// IM service's local database only), the cloud option binds `auto` (every source in turn).
// It shows and reports; the sign-in window stores the choice and hands the session over.
class DskSourcePickController : public QObject
{
    Q_OBJECT
public:
    DskSourcePickController(OvixDataSource selected, std::optional<int> cloudDays, DskSourcePickActions actions,
                            QObject *parent = nullptr);

    OvixDataSource selected() const { return selected_; }
    const std::optional<int> &cloudDays() const { return cloudDays_; }
    bool busy() const { return busy_; }
    QString cloudSubtitle() const { return dskCloudHistorySubtitle(cloudDays_); }
    // Whether an option of this source is marked: only local and auto have one.
    bool marks(OvixDataSource option) const { return option == selected_; }

    void setSelected(OvixDataSource selected);
    // Days below 1 count as none.
    void setCloudDays(std::optional<int> days);
    void setBusy(bool busy);

    // A tap on an option: ignored while busy or when it is already the selected one.
    void tapOption(OvixDataSource option);
    // "继续": ignored while busy.
    void confirm();

    // Reads the account's cloud-history days from its limits; any failure leaves the level
    // text. A result that arrives after the pick is gone is dropped.
    QCoro::Task<void> loadCloudDays(std::shared_ptr<ProfileApi> client, QString token);

Q_SIGNALS:
    void changed();

private:
    OvixDataSource selected_;
    std::optional<int> cloudDays_;
    DskSourcePickActions actions_;
    bool busy_ = false;
};

} // namespace orvane
