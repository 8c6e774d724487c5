/*
 * Derives a lifecycle state from the application state and the watched window, and tells listeners
 * when the program moves between foreground and background. Platform changes, window events and
 * watch() all go through report(), which stays silent until install() or the first addListener().
 * didChangeAppLifecycleState then drops repeats.
 */
#include "ui/window/app_visibility.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace orvane {

AppVisibility &AppVisibility::instance()
{
    // Allocated and never deleted, so it stays usable while other static objects are destroyed at
    // exit.
    static AppVisibility *visibility = new AppVisibility;
    return *visibility;
}

AppVisibility::AppVisibility(QObject *parent) : QObject(parent)
{
    // Without a GUI application nothing is connected and appState_ keeps its initial value.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        appState_ = QGuiApplication::applicationState();
        connect(app, &QGuiApplication::applicationStateChanged, this, &AppVisibility::setApplicationState);
    }
}

// Suspended and hidden win whatever the window does; after that a hidden or minimised window
// outranks an active application. Active but minimised gives Hidden, inactive but shown gives
// Inactive.
std::optional<AppLifecycleState> AppVisibility::lifecycleFor(std::optional<Qt::ApplicationState> app,
                                                             bool windowShown, bool minimised)
{
    if (!app)
        return std::nullopt;
    switch (*app) {
    case Qt::ApplicationSuspended:
        return AppLifecycleState::Paused;
    case Qt::ApplicationHidden:
        return AppLifecycleState::Hidden;
    case Qt::ApplicationInactive:
    case Qt::ApplicationActive:
        break;
    }
    if (!windowShown || minimised)
        return AppLifecycleState::Hidden;
    return *app == Qt::ApplicationActive ? AppLifecycleState::Resumed : AppLifecycleState::Inactive;
}

void AppVisibility::watch(QWidget *window)
{
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (window_)
        window_->installEventFilter(this);
    report();
}

std::optional<AppLifecycleState> AppVisibility::lifecycleState() const
{
    // With no window the application state decides alone, as if a window were shown.
    if (!window_)
        return lifecycleFor(appState_, true, false);
    return lifecycleFor(appState_, window_->isVisible(), window_->isMinimized());
}

void AppVisibility::install()
{
    if (installed_)
        return;
    installed_ = true;
}

void AppVisibility::addListener(Listener listener)
{
    // The listener is not called with the current state here; it hears the next change.
    install();
    listeners_.push_back(std::move(listener));
}

void AppVisibility::didChangeAppLifecycleState(AppLifecycleState state)
{
    const bool foreground = isForegroundState(state);
    if (lastForeground_ == foreground)
        return;
    // Recorded before anyone is told, so a listener that triggers the same report again ends at
    // the check above instead of recursing.
    lastForeground_ = foreground;
    // A listener may add another; that one hears the next change, not this one.
    const std::vector<Listener> listeners = listeners_;
    for (const Listener &listener : listeners)
        listener(foreground);
    Q_EMIT changed(foreground);
}

void AppVisibility::setApplicationState(Qt::ApplicationState state)
{
    appState_ = state;
    report();
}

bool AppVisibility::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            report();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void AppVisibility::report()
{
    // Until installed nothing is told; the state is still read on demand.
    if (!installed_)
        return;
    // With no application state known there is nothing to tell, and the last reported value
    // stands.
    if (const std::optional<AppLifecycleState> state = lifecycleState())
        didChangeAppLifecycleState(*state);
}

bool appIsForeground()
{
    return AppVisibility::instance().isForeground();
}

} // namespace orvane

#include "moc_app_visibility.cpp"
