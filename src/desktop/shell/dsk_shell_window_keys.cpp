/*
 * Turns key presses into shell actions. A key is looked up in the current map, the intent goes
 * through onShortcut(), and from there to the window, the list, the search or the cards. The
 * search text decides where movement and Enter go, and dismissTarget() ranks what one Esc press
 * closes.
 */
#include "desktop/shell/dsk_shell_cards.h"
#include "desktop/shell/dsk_shell_list.h"
#include "desktop/shell/dsk_shell_search.h"
#include "desktop/shell/dsk_shell_window.h"

namespace orvane {

DskShortcutMap DskShellWindow::shortcutMap() const
{
    // With a thread board Enter belongs to the focused control (the composer, the search box).
    return dskShortcutIntents(!inputs().threads.has_value());
}

bool DskShellWindow::onKey(int key, Qt::KeyboardModifiers modifiers)
{
    // The map is built for each key, so a thread board that came or went counts at once. False
    // tells the caller that no intent matched.
    const std::optional<DskShortcutIntent> intent = dskShortcutFor(shortcutMap(), key, modifiers);
    if (!intent)
        return false;
    onShortcut(*intent);
    return true;
}

void DskShellWindow::onShortcut(DskShortcutIntent intent)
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
        list_.openSettings();
        return;
    case DskShortcutId::cycleSession:
        // Cycling asks for wrap-around; the plain up and down steps below do not.
        step(+1, true);
        return;
    case DskShortcutId::listUp:
        step(-1);
        return;
    case DskShortcutId::listDown:
        step(+1);
        return;
    case DskShortcutId::send:
        // A query of only spaces counts as none. With no query and the search box focused, Enter
        // does nothing here.
        if (!search_.text().trimmed().isEmpty())
            search_.activate();
        else if (!search_.focused())
            onEnter(intent.shift);
        return;
    case DskShortcutId::dismiss:
        onDismiss();
        return;
    case DskShortcutId::mute:
        list_.toggleMute();
        return;
    }
}

void DskShellWindow::step(int delta, bool wrap)
{
    if (!search_.text().trimmed().isEmpty()) {
        search_.step(delta, wrap);
        return;
    }
    list_.moveSelection(delta, wrap);
}

DskDismissTarget DskShellWindow::dismissTarget() const
{
    // The order is the precedence: with the strip open and a card shown, the first Esc closes the
    // strip and the second the card.
    if (layerOpen_)
        return DskDismissTarget::layer;
    if (cards_.stageCardShown())
        return DskDismissTarget::card;
    // The text is not trimmed here, unlike in step(), so Esc also clears a box that holds only
    // spaces.
    if (search_.focused() || !search_.text().isEmpty())
        return DskDismissTarget::search;
    if (list_.highlightId())
        return DskDismissTarget::selection;
    return DskDismissTarget::none;
}

DskDismissTarget DskShellWindow::onDismiss()
{
    // Taken before anything closes, because closing changes what dismissTarget() would answer.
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
        list_.closeSelection();
        break;
    case DskDismissTarget::none:
        break;
    }
    return target;
}

DskEditorDecision DskShellWindow::onEnter(bool shift)
{
    return dskDecideEnter(shift);
}

} // namespace orvane
