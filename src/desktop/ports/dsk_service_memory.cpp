/*
 * Gives the ports their in-memory behaviour, with no platform work and tasks that finish without
 * waiting. The tray and the single-instance flag append each call to a log, the file picker counts
 * its calls, and a notice is simply discarded. Empty results stand for nothing picked.
 */
#include "desktop/ports/dsk_service_memory.h"

#include <QWidget>

namespace orvane {

QWidget *DskNoopDropService::host(QWidget *content, const QString &label)
{
    Q_UNUSED(label);
    return content;
}

QCoro::Task<void> DskTrayMemory::start()
{
    log(QStringLiteral("start"));
    co_return;
}

void DskTrayMemory::showMain()
{
    log(QStringLiteral("show"));
}

void DskTrayMemory::hideMain()
{
    log(QStringLiteral("hide"));
}

void DskTrayMemory::emitTray(DskTrayAction action)
{
    // After closeActions() an action is dropped, not queued for later.
    if (!actionsClosed_)
        Q_EMIT actionRaised(action);
}

QCoro::Task<void> DskNotificationMemory::show(DskNotice notice)
{
    Q_UNUSED(notice);
    co_return;
}

QCoro::Task<QList<DskPickedFile>> DskFilePickerMemory::pick(bool allowMultiple)
{
    Q_UNUSED(allowMultiple);
    countPick();
    co_return QList<DskPickedFile>{};
}

QCoro::Task<std::optional<PickedLocalFile>> DskFilePickerMemory::pickOne(std::optional<QString> accept)
{
    Q_UNUSED(accept);
    countPick();
    co_return std::nullopt;
}

bool DskSingleInstanceMemory::takeFlag()
{
    // Logged before the check, so a refused call appears in the log too.
    log_.append(QStringLiteral("acquire"));
    if (held_)
        return false;
    // Stays taken until dropFlag(), so a repeated acquire() answers false.
    held_ = true;
    return true;
}

QCoro::Task<bool> DskSingleInstanceMemory::acquire()
{
    co_return takeFlag();
}

} // namespace orvane

#include "moc_dsk_service_memory.cpp"
