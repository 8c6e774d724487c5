#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace orvane {

class UpdateController;

// Makes the update controller reachable from every widget inside the one it is attached to
// (the root wraps the main window's pages in it; child chat windows have none). Screens that
// show update state follow the controller's `changed`.
class UpdateScope : public QObject
{
    Q_OBJECT

public:
    // Attaches the controller to the host (replacing an earlier scope of the host).
    static UpdateScope *attach(QWidget *host, UpdateController *controller);

    // The controller of the nearest scope at or above the context; none outside every scope.
    static UpdateController *maybeOf(const QWidget *context);
    // Tells that controller the visible page changed; nothing outside a scope.
    static void dispatchPageChanged(const QWidget *context);

    UpdateController *controller() const { return controller_; }

private:
    UpdateScope(QWidget *host, UpdateController *controller);

    QPointer<UpdateController> controller_;
};

} // namespace orvane
