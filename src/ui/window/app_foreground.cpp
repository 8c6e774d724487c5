/*
 * Folds the application state and one window's visibility into a single foreground flag. State
 * changes, window events and a change of window all lead to update(), which recomputes the flag
 * and signals when it flips.
 */
#include "ui/window/app_foreground.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace orvane {

AppForeground::AppForeground(QWidget *window, QObject *parent)
    : QObject(parent), appState_(QGuiApplication::applicationState())
{
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &AppForeground::setApplicationState);
    // Runs last because it calls update(), which reads appState_.
    watch(window);
}

bool AppForeground::foregroundFor(Qt::ApplicationState state, bool visible, bool minimised)
{
    return state == Qt::ApplicationActive && visible && !minimised;
}

void AppForeground::watch(QWidget *window)
{
    // Without this the old window would keep sending its events here. Passing null is allowed and
    // puts the program in the background.
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (window_)
        window_->installEventFilter(this);
    update();
}

void AppForeground::setApplicationState(Qt::ApplicationState state)
{
    appState_ = state;
    update();
}

bool AppForeground::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            update();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void AppForeground::update()
{
    const bool now = window_ && foregroundFor(appState_, window_->isVisible(), window_->isMinimized());
    if (now == foreground_)
        return;
    // Stored before the signal, so a slot calling isForeground() sees the new value.
    foreground_ = now;
    Q_EMIT changed(now);
}

} // namespace orvane
