/*
 * Assembles one child window from its launch and channel end: engine, controller and view, joined
 * by callbacks. The controller needs its callbacks before the view exists, so they share an empty
 * window slot that is filled once the view is made. The request callbacks hold the engine weakly
 * and lock it for the length of a call. A lost engine fails them with DskChildFailure, while the
 * window actions do nothing without a live window.
 */
#include "desktop/child/dsk_child_run.h"

#include "desktop/child/dsk_child_controller.h"
#include "desktop/child/dsk_child_engine.h"
#include "desktop/child/dsk_child_link.h"
#include "desktop/child/dsk_child_window.h"
#include "desktop/host/desktop_host.h"

#include <QPointer>
#include <QWindow>

namespace orvane {

namespace {

DskChildWindowActions childWindowActions(std::shared_ptr<QPointer<QWidget>> window)
{
    // Window calls only on the desktop host; the pin flips everywhere.
    const auto live = [window]() -> QWidget * { return dskDesktopHost() ? window->data() : nullptr; };
    DskChildWindowActions actions;
    actions.close = [live] {
        if (QWidget *w = live())
            w->close();
    };
    actions.minimize = [live] {
        if (QWidget *w = live())
            w->showMinimized();
    };
    actions.toggleMaximize = [live] {
        if (QWidget *w = live())
            w->isMaximized() ? w->showNormal() : w->showMaximized();
    };
    actions.drag = [live] {
        if (QWidget *w = live(); w && w->windowHandle())
            w->windowHandle()->startSystemMove();
    };
    // Tells whether the pin took; with no live window it answers true, so the pin can still flip.
    actions.stayOnTop = [live](bool on) {
        QWidget *w = live();
        if (!w)
            return true;
        // Read before the flag changes; afterwards it would be false and the window would stay
        // hidden.
        const bool shown = w->isVisible();
        w->setWindowFlag(Qt::WindowStaysOnTopHint, on); // hides a shown window
        if (shown)
            w->show();
        return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on;
    };
    return actions;
}

} // namespace

QWidget *runDskChildWindow(DskChildLaunch launch, std::shared_ptr<DskWindowChannel> channel)
{
    auto engine = std::make_shared<DskChildEngine>(launch, std::move(channel));
    auto window = std::make_shared<QPointer<QWidget>>();
    const std::weak_ptr<DskChildEngine> weak = engine;
    DskChildController::Deps deps;
    deps.launch = launch;
    deps.offline = !engine->reachable();
    deps.bind = [weak, window]() -> QCoro::Task<void> {
        // The strong reference in this frame keeps the engine alive until bindWindow finishes.
        const std::shared_ptr<DskChildEngine> held = weak.lock();
        if (!held || !*window)
            throw DskChildFailure(QStringLiteral("这一窗没有打开"));
        co_await held->bindWindow(window->data());
    };
    deps.link = remoteDskChildLink(
        [weak](QString method, Json payload) -> QCoro::Task<Json> {
            const std::shared_ptr<DskChildEngine> held = weak.lock();
            if (!held)
                throw DskChildFailure(QStringLiteral("这一窗联系不上主窗"));
            co_return co_await held->askParent(std::move(method), std::move(payload));
        },
        launch.windowId);
    deps.actions = childWindowActions(window);
    auto *controller = new DskChildController(std::move(deps));
    auto *view = new DskChildWindow(controller, engine);
    // Closing deletes the view, which empties the shared slot and, in the host, removes the
    // registry entry.
    view->setAttribute(Qt::WA_DeleteOnClose);
    // Inside the host the program lives on with the main window, even one hidden to the tray.
    view->setAttribute(Qt::WA_QuitOnClose, !engine->reachable());
    *window = view;
    engine->armClose(view); // before the first request can reach it
    // Started after the slot is filled, since bind refuses while it is empty.
    controller->start();    // runs on by itself; the controller checks it is alive after each step
    return view;
}

DskWindowHost::ChildEngine dskChildEngine()
{
    return [](QStringList arguments, std::shared_ptr<DskWindowChannel> channel) {
        // The host reads the window id through the same fromArgs() call, so the channel end and
        // the launch agree on it.
        return runDskChildWindow(DskChildLaunch::fromArgs(arguments), std::move(channel));
    };
}

} // namespace orvane
