/*
 * Attaches an update controller to a widget through a child object, and finds it again by walking
 * up the parents of a context. The host owns the scope; the controller is only held weakly.
 */
#include "update/hosts/update_scope.h"

#include "update/update_controller.h"

#include <QWidget>

namespace orvane {

UpdateScope::UpdateScope(QWidget *host, UpdateController *controller) : QObject(host), controller_(controller)
{
    setObjectName(QStringLiteral("update-scope"));
}

UpdateScope *UpdateScope::attach(QWidget *host, UpdateController *controller)
{
    // Deleted at once, not later, so that maybeOf cannot find the old scope beside the new one.
    if (auto *old = host->findChild<UpdateScope *>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    return new UpdateScope(host, controller);
}

UpdateController *UpdateScope::maybeOf(const QWidget *context)
{
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        // The nearest scope ends the walk even when its controller is gone: the result is then
        // null.
        if (auto *scope = w->findChild<UpdateScope *>(QString(), Qt::FindDirectChildrenOnly))
            return scope->controller();
    }
    return nullptr;
}

void UpdateScope::dispatchPageChanged(const QWidget *context)
{
    if (UpdateController *controller = maybeOf(context))
        controller->notePageChanged();
}

} // namespace orvane

#include "moc_update_scope.cpp"
