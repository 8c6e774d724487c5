/*
 * Hosts content in a drop region that passes its drops through report() to the dropped signal.
 */
#include "desktop/ports/dsk_drop_service.h"

#include "desktop/shell/dsk_drop_host.h"

#include <QPointer>

namespace orvane {

QWidget *DskPluginDropService::host(QWidget *content, const QString &label)
{
    // The region can outlive this port; the guarded pointer then turns null.
    QPointer<DskPluginDropService> self(this);
    return new DskDropHost(content, label, [self](const DskDrop &drop) {
        if (self)
            self->report(drop);
    });
}

void DskPluginDropService::report(const DskDrop &drop)
{
    if (drop.paths.isEmpty() || disposed_)
        return;
    Q_EMIT dropped(drop);
}

} // namespace orvane

#include "moc_dsk_drop_service.cpp"
