/*
 * Runs the shell's session, from start() to stop(), and routes keys, tray actions and drops to
 * what they act on. The context's shown flag marks the session: start() sets it before hooking up
 * the ports, stop() clears it before unhooking them, and late callbacks test it. A key becomes a
 * shortcut intent, which goes to the search, the rows, the window or the dismiss chain. Row
 * actions use the thread board when rows are live and local state otherwise.
 */
#include "desktop/boot/boot_trace.h"
#include "desktop/shell/dsk_shell_state.h"
#include "desktop/shortcuts/dsk_shortcuts.h"
#include "desktop/window/dsk_window_chrome.h"

#include <QPointer>

namespace orvane {

void DskDesktopShellState::start()
{
    // A second start() without a stop() between them would connect the drop and tray listeners
    // twice, so it ends here.
    if (context_.shown())
        return;
    context_.setShown(true);
    bootTrace(QStringLiteral("shell"), QStringLiteral("ok"), std::nullopt, context_.ring());
    const DskPorts &bundle = ports();
    if (bundle.shortcuts) {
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
        // The frame listener is not kept in subscriptions_, so stop() does not disconnect it; the
        // guarded pointer and the shown flag keep it quiet after the session or the object has
        // ended.
        QPointer<DskDesktopShellState> self(this);
        bundle.window->listenFrame(this, [self] {
            if (self && self->context_.shown())
                self->syncMaximized();
        });
    }
    // Read once here so that the first frame event signals a change only if the state really
    // differs.
    maximized_ = bundle.window && bundle.window->isMaximized();
    navFaceRequested_ = true;
    seedNavFace(std::nullopt);
    // The task is not awaited: start() returns without waiting for the profile.
    loadNavFace();
}

QCoro::Task<void> DskDesktopShellState::afterFirstFrame()
{
    if (!context_.shown())
        co_return;
    bootTrace(QStringLiteral("shell-frame"), QStringLiteral("ok"), std::nullopt, context_.ring());
    co_await bootDesktopChrome(ports(), stillShown(), &context_.ring());
}

void DskDesktopShellState::noteRowsPainted(int rows)
{
    // The first frame with rows is what a user waits for after start: start-up is timed to it.
    if (!context_.shown() || rows <= 0 || !context_.ring().firstTime(QStringLiteral("list-frame")))
        return;
    bootTrace(QStringLiteral("list-frame"), QStringLiteral("ok"), QString::number(rows), context_.ring());
}

void DskDesktopShellState::stop()
{
    if (!context_.shown())
        return;
    // Cleared first, so that anything holding a stillShown() check sees the end before the ports
    // are unhooked.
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

// The result can outlive the shell: QPointer turns null when the object is destroyed, and the &&
// then keeps context_ from being touched.
std::function<bool()> DskDesktopShellState::stillShown()
{
    QPointer<DskDesktopShellState> self(this);
    return [self] { return self && self->context_.shown(); };
}

// The origin is fixed at 0, 0; only the size comes from the last layout.
DskWindowFrame DskDesktopShellState::frame() const
{
    DskWindowFrame frame;
    frame.x = 0;
    frame.y = 0;
    frame.width = lastSize_.width();
    frame.height = lastSize_.height();
    return frame;
}

void DskDesktopShellState::closeMain()
{
    if (const auto &chrome = ports().chrome)
        chrome->closeToTray(frame());
}

void DskDesktopShellState::quit()
{
    if (const auto &chrome = ports().chrome)
        chrome->quit(frame());
}

void DskDesktopShellState::restoreMain()
{
    if (const auto &chrome = ports().chrome)
        chrome->restore();
}

void DskDesktopShellState::toggleMaximize()
{
    ports().window->toggleMaximize();
    // Synced at once instead of waiting for a frame event. If that event follows with the same
    // state, syncMaximized() returns without a second signal.
    syncMaximized();
}

void DskDesktopShellState::syncMaximized()
{
    const bool now = ports().window->isMaximized();
    if (now == maximized_)
        return;
    maximized_ = now;
    Q_EMIT changed();
}

void DskDesktopShellState::onTray(DskTrayAction action)
{
    // "打开主窗" and "退出" are the window chrome's, for every page: the shell adds its own.
    switch (action) {
    case DskTrayAction::newChat:
        newChat();
        return;
    case DskTrayAction::mute:
        toggleMute();
        return;
    case DskTrayAction::openMain:
    case DskTrayAction::quit:
        return;
    }
}

void DskDesktopShellState::onDrop(const DskDrop &drop)
{
    if (drop.paths.isEmpty() || !inputs().onDrop)
        return;
    inputs().onDrop(drop);
}

void DskDesktopShellState::newChat()
{
    // While this is set, dismissTarget() picks the layer before anything else.
    layerOpen_ = true;
    Q_EMIT changed();
    // An id that names no conversation: the child window opens and is told so.
    ports().window->open(QStringLiteral("chat"));
}

void DskDesktopShellState::closeLayer()
{
    if (!layerOpen_)
        return;
    layerOpen_ = false;
    Q_EMIT changed();
}

// A live row's mute belongs to the board, so only its menu callback is called; the local set
// serves rows without a live board.
void DskDesktopShellState::toggleMute()
{
    if (liveRows()) {
        const std::optional<QString> key = inputs().threads->selectedKey;
        if (key && inputs().threads->onMenu)
            inputs().threads->onMenu(*key, DskThreadMenu::mute);
        return;
    }
    if (!localSelection_)
        return;
    if (localMuted_.contains(*localSelection_))
        localMuted_.remove(*localSelection_);
    else
        localMuted_.insert(*localSelection_);
    Q_EMIT changed();
}

void DskDesktopShellState::tapRow(const DskListEntry &entry, bool avatar)
{
    const Instant at = context_.now();
    const bool doubleTap = pane_ == DskPane::messages && lastTapKey_ == entry.key && lastTapAt_ &&
                           at - *lastTapAt_ < kDoubleTapMicros;
    // Stored before the branches, so avatar taps count too, and the tap that completes a double
    // tap can begin the next: if the limit is 500,000 µs, taps at 0, 400,000 and 800,000 pop the
    // row out twice.
    lastTapAt_ = at;
    lastTapKey_ = entry.key;
    if (doubleTap) {
        popOut(entry);
        return;
    }
    if (avatar) {
        cards_.openRowCard(entry);
        return;
    }
    if (liveRows()) {
        if (inputs().threads->onOpen)
            inputs().threads->onOpen(entry.key);
        return;
    }
    localSelection_ = entry.key;
    Q_EMIT changed();
}

void DskDesktopShellState::popOut(const DskListEntry &entry)
{
    // The board's menu handles the popout where it can; otherwise the window port opens a "chat:"
    // id made from the key.
    if (pane_ == DskPane::messages && inputs().threads && inputs().threads->onMenu) {
        inputs().threads->onMenu(entry.key, DskThreadMenu::popout);
        return;
    }
    ports().window->open(QStringLiteral("chat:") + entry.key, entry.title);
}

bool DskDesktopShellState::rowMenuAvailable() const
{
    return liveRows() && inputs().threads->onMenu;
}

void DskDesktopShellState::chooseRowMenu(const DskListEntry &entry, DskThreadMenu choice)
{
    if (!inputs().threads || !inputs().threads->onMenu)
        return;
    if (choice == DskThreadMenu::popout) {
        popOut(entry);
        return;
    }
    inputs().threads->onMenu(entry.key, choice);
}

DskShortcutMap DskDesktopShellState::shortcutMap() const
{
    // With a thread board Enter belongs to the focused control (the composer, the search box).
    return dskShortcutIntents(!inputs().threads.has_value());
}

// False means that no shortcut matched and nothing was done, so the caller can let the key go on.
bool DskDesktopShellState::onKey(int key, Qt::KeyboardModifiers modifiers)
{
    const std::optional<DskShortcutIntent> intent = dskShortcutFor(shortcutMap(), key, modifiers);
    if (!intent)
        return false;
    onShortcut(*intent);
    return true;
}

void DskDesktopShellState::onShortcut(DskShortcutIntent intent)
{
    switch (intent.id) {
    case DskShortcutId::newChat:
        newChat();
        return;
    case DskShortcutId::search:
        search_.requestFocus();
        return;
    case DskShortcutId::closeWindow:
        closeMain();
        return;
    case DskShortcutId::settings:
        openSettings();
        return;
    case DskShortcutId::cycleSession:
        // Cycling asks to wrap round the ends; the up and down cases leave that to the default of
        // step().
        step(+1, true);
        return;
    case DskShortcutId::listUp:
        step(-1);
        return;
    case DskShortcutId::listDown:
        step(+1);
        return;
    case DskShortcutId::send:
        // Text in the box wins even without focus and activates the hit at the cursor. With a
        // blank box that has the focus, nothing happens; only outside it does Enter reach
        // onEnter().
        if (!search_.text().trimmed().isEmpty())
            search_.activate();
        else if (!search_.focused())
            onEnter(intent.shift);
        return;
    case DskShortcutId::dismiss:
        onDismiss();
        return;
    case DskShortcutId::mute:
        toggleMute();
        return;
    }
}

void DskDesktopShellState::step(int delta, bool wrap)
{
    // Non-blank text sends the steps to the hits, so the rows stay put until the box is emptied.
    if (!search_.text().trimmed().isEmpty()) {
        search_.step(delta, wrap);
        return;
    }
    QStringList keys;
    for (const DskListEntry &entry : catalog())
        keys.append(entry.key);
    const std::optional<QString> next = dskStepSelection(delta, keys, highlightId(), wrap);
    if (liveRows()) {
        // The arrow keys open the neighbouring conversation at once.
        if (!next || next == inputs().threads->selectedKey || !inputs().threads->onOpen)
            return;
        inputs().threads->onOpen(*next);
        return;
    }
    localSelection_ = next;
    Q_EMIT changed();
}

// Picks the topmost thing to dismiss, and the order of the tests is the order of closing. The text
// is not trimmed here: a box holding only spaces is still a search to dismiss, though step() and
// send treat it as empty.
DskDismissTarget DskDesktopShellState::dismissTarget() const
{
    if (layerOpen_)
        return DskDismissTarget::layer;
    if (cards_.stageCardShown())
        return DskDismissTarget::card;
    if (search_.focused() || !search_.text().isEmpty())
        return DskDismissTarget::search;
    if (highlightId())
        return DskDismissTarget::selection;
    return DskDismissTarget::none;
}

// Each call dismisses one target. With the layer open, a card on the stage, a query in the box and
// a row highlighted, four calls take them in that order. The return value names the target chosen,
// even if a live board has no onClose to call.
DskDismissTarget DskDesktopShellState::onDismiss()
{
    const DskDismissTarget target = dismissTarget();
    switch (target) {
    case DskDismissTarget::layer:
        closeLayer();
        break;
    case DskDismissTarget::card:
        cards_.clearStageCard();
        break;
    case DskDismissTarget::search:
        search_.clear();
        break;
    case DskDismissTarget::selection:
        if (liveRows()) {
            if (inputs().threads->onClose)
                inputs().threads->onClose();
        } else {
            localSelection_.reset();
            Q_EMIT changed();
        }
        break;
    case DskDismissTarget::none:
        break;
    }
    return target;
}

DskEditorDecision DskDesktopShellState::onEnter(bool shift)
{
    return dskDecideEnter(shift);
}

} // namespace orvane
