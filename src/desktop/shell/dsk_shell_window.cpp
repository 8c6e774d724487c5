/*
 * Starts and stops the shell's ties to the desktop ports and carries out window, tray and drop
 * actions. start() and stop() form a pair guarded by the context's shown flag, which the
 * asynchronous callbacks also test before acting. Several ports are optional and are checked
 * before use. State that a view draws, namely the maximized flag and the new-chat strip, is
 * followed by changed() when it is updated after start.
 */
#include "desktop/shell/dsk_shell_window.h"

#include "desktop/boot/boot_trace.h"
#include "desktop/shell/dsk_shell_list.h"
#include "desktop/window/dsk_window_chrome.h"

#include <QPointer>

namespace orvane {

DskShellWindow::DskShellWindow(DskShellContext &context, DskShellList &list, DskShellSearch &search,
                               DskShellCards &cards)
    : context_(context), list_(list), search_(search), cards_(cards)
{
}

void DskShellWindow::start()
{
    if (context_.shown())
        return;
    // Set before the listeners are attached, because the frame callback and stillShown() both rely
    // on it.
    context_.setShown(true);
    bootTrace(QStringLiteral("shell"), QStringLiteral("ok"), std::nullopt, context_.ring());
    const DskPorts &bundle = ports();
    if (bundle.shortcuts) {
        // Bindings are stored under their id, and stop() removes them by walking the same list.
        for (const DskShortcutBinding &binding : dskShortcutBindings())
            bundle.shortcuts->bindings.insert(binding.id, binding);
    }
    if (bundle.drops)
        subscriptions_.append(connect(bundle.drops.get(), &IDropService::dropped, this,
                                      [this](const DskDrop &drop) { onDrop(drop); }));
    if (bundle.tray)
        subscriptions_.append(connect(bundle.tray.get(), &DskTrayMemory::actionRaised, this,
                                      [this](DskTrayAction action) { onTray(action); }));
    if (bundle.window) {
        // This listener is not among subscriptions_, so stop() does not disconnect it. The
        // callback checks for itself that the object lives and the shell is shown.
        QPointer<DskShellWindow> self(this);
        bundle.window->listenFrame(this, [self] {
            if (self && self->context_.shown())
                self->syncMaximized();
        });
    }
    // Assigned directly instead of through syncMaximized(), so starting emits no changed().
    // Without a window port it is false.
    maximized_ = bundle.window && bundle.window->isMaximized();
    list_.loadNavFace();
}

QCoro::Task<void> DskShellWindow::afterFirstFrame()
{
    if (!context_.shown())
        co_return;
    bootTrace(QStringLiteral("shell-frame"), QStringLiteral("ok"), std::nullopt, context_.ring());
    // The predicate is passed along so that the chrome's start can ask, between its own steps,
    // whether the shell is still shown.
    co_await bootDesktopChrome(ports(), stillShown(), &context_.ring());
}

// The firstTime() test comes last in the condition, so a paint with zero rows, or one before
// start, never reaches it.
void DskShellWindow::noteRowsPainted(int rows)
{
    // The first frame with rows is what a user waits for after start: start-up is timed to it.
    if (!context_.shown() || rows <= 0 || !context_.ring().firstTime(QStringLiteral("list-frame")))
        return;
    bootTrace(QStringLiteral("list-frame"), QStringLiteral("ok"), QString::number(rows), context_.ring());
}

void DskShellWindow::stop()
{
    if (!context_.shown())
        return;
    // Cleared first, so callbacks that arrive during or after the teardown see a stopped shell.
    context_.setShown(false);
    const DskPorts &bundle = ports();
    if (bundle.shortcuts) {
        for (const DskShortcutBinding &binding : dskShortcutBindings())
            bundle.shortcuts->bindings.remove(binding.id);
    }
    for (const QMetaObject::Connection &link : std::as_const(subscriptions_))
        disconnect(link);
    // Only the listener goes: the drop port is the process's, and the next session's shell
    // listens to it again.
    subscriptions_.clear();
}

std::function<bool()> DskShellWindow::stillShown()
{
    // The returned function can outlive this object, so it holds a QPointer and answers false once
    // the object is gone.
    QPointer<DskShellWindow> self(this);
    return [self] { return self && self->context_.shown(); };
}

DskWindowFrame DskShellWindow::frame() const
{
    // Only the size is known here, from the last layout the list noted, so the position is given
    // as 0, 0.
    const QSizeF size = list_.lastSize();
    DskWindowFrame frame;
    frame.x = 0;
    frame.y = 0;
    frame.width = size.width();
    frame.height = size.height();
    return frame;
}

void DskShellWindow::closeMain()
{
    if (const auto &chrome = ports().chrome)
        chrome->closeToTray(frame());
}

void DskShellWindow::quit()
{
    if (const auto &chrome = ports().chrome)
        chrome->quit(frame());
}

void DskShellWindow::restoreMain()
{
    if (const auto &chrome = ports().chrome)
        chrome->restore();
}

void DskShellWindow::toggleMaximize()
{
    ports().window->toggleMaximize();
    // Synced at once without waiting for the frame listener. If the listener then reports the same
    // state, syncMaximized() finds no difference and emits nothing.
    syncMaximized();
}

void DskShellWindow::syncMaximized()
{
    const bool now = ports().window->isMaximized();
    if (now == maximized_)
        return;
    maximized_ = now;
    Q_EMIT changed();
}

void DskShellWindow::onTray(DskTrayAction action)
{
    // "打开主窗" and "退出" are the window chrome's, for every page: the shell adds its own.
    switch (action) {
    case DskTrayAction::newChat:
        newChat();
        return;
    case DskTrayAction::mute:
        list_.toggleMute();
        return;
    case DskTrayAction::openMain:
    case DskTrayAction::quit:
        return;
    }
}

void DskShellWindow::onDrop(const DskDrop &drop)
{
    // A drop without paths, or one that arrives while the inputs have no handler, is ignored.
    if (drop.paths.isEmpty() || !inputs().onDrop)
        return;
    inputs().onDrop(drop);
}

void DskShellWindow::newChat()
{
    // Set and announced before the window is asked to open, so the strip is already up by then.
    layerOpen_ = true;
    Q_EMIT changed();
    // An id that names no conversation: the child window opens and is told so.
    ports().window->open(QStringLiteral("chat"));
}

void DskShellWindow::closeLayer()
{
    // Closing a strip that is not open emits nothing, which spares the view a rebuild.
    if (!layerOpen_)
        return;
    layerOpen_ = false;
    Q_EMIT changed();
}

} // namespace orvane

#include "moc_dsk_shell_window.cpp"
