/*
 * Keeps the pick's selection, day count and busy flag, and signals only real changes. A tap
 * updates the state first, then the view through changed, and last the owner through its callback.
 */
#include "desktop/signin/dsk_source_pick_controller.h"

#include "core/api/profile_api.h"
#include "im/stores/data_source_store.h"

#include <QPointer>

namespace orvane {

QString dskCloudHistorySubtitle(std::optional<int> days)
{
    // Zero and negative counts read like a missing one; 7 gives "历史同步：7 天".
    if (!days || *days < 1)
        return QStringLiteral("历史同步：按账号等级");
    return QStringLiteral("历史同步：") + QString::number(*days) + QStringLiteral(" 天");
}

DskSourcePickController::DskSourcePickController(OvixDataSource selected, std::optional<int> cloudDays,
                                                 DskSourcePickActions actions, QObject *parent)
    : QObject(parent), selected_(selected), actions_(std::move(actions))
{
    if (cloudDays && *cloudDays >= 1)
        cloudDays_ = cloudDays;
}

void DskSourcePickController::setSelected(OvixDataSource selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    Q_EMIT changed();
}

void DskSourcePickController::setCloudDays(std::optional<int> days)
{
    // Normalised before the comparison, so a 0 arriving when no count is stored is not signalled
    // as a change.
    if (days && *days < 1)
        days.reset();
    if (cloudDays_ == days)
        return;
    cloudDays_ = days;
    Q_EMIT changed();
}

void DskSourcePickController::setBusy(bool busy)
{
    if (busy_ == busy)
        return;
    busy_ = busy;
    Q_EMIT changed();
}

void DskSourcePickController::tapOption(OvixDataSource option)
{
    if (busy_ || option == selected_)
        return;
    selected_ = option;
    // A slot on changed may delete this controller, so it is checked before actions_ is read.
    QPointer<DskSourcePickController> self(this);
    Q_EMIT changed();
    if (!self)
        return;
    // The copy keeps the callable alive even if the call destroys this object; confirm() does the
    // same.
    const auto onSelect = actions_.onSelect;
    if (onSelect)
        onSelect(option);
}

void DskSourcePickController::confirm()
{
    if (busy_)
        return;
    const auto onConfirm = actions_.onConfirm;
    if (onConfirm)
        onConfirm();
}

QCoro::Task<void> DskSourcePickController::loadCloudDays(std::shared_ptr<ProfileApi> client, QString token)
{
    // The controller can be destroyed during the await, so self is tested before setCloudDays()
    // touches any member.
    QPointer<DskSourcePickController> self(this);
    std::optional<int> days;
    try {
        days = (co_await client->myLimits(token)).pcDays;
    } catch (...) {
        co_return;
    }
    if (self && days)
        setCloudDays(days);
}

} // namespace orvane

#include "moc_dsk_source_pick_controller.cpp"
