/*
 * Turns taps, menu choices and arrow steps on the rows into actions. While liveRows() holds, the
 * thread board's callbacks do the work and its selectedKey is the selection, so nothing is stored
 * or signalled here. Otherwise the list keeps its own selection and mute set and emits changed()
 * after altering them.
 */
#include "desktop/shell/dsk_shell_cards.h"
#include "desktop/shell/dsk_shell_list.h"

namespace orvane {

void DskShellList::toggleMute()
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

void DskShellList::tapRow(const DskListEntry &entry, bool avatar)
{
    const Instant at = context_.now();
    // The second tap must hit the same key less than 500,000 µs after the first: 499,999 apart
    // pops the row out, 500,000 is a new single tap. The first tap has by then already done its
    // own work.
    const bool doubleTap = pane_ == DskPane::messages && lastTapKey_ == entry.key && lastTapAt_ &&
                           at - *lastTapAt_ < kDoubleTapMicros;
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

void DskShellList::popOut(const DskListEntry &entry)
{
    if (pane_ == DskPane::messages && inputs().threads && inputs().threads->onMenu) {
        inputs().threads->onMenu(entry.key, DskThreadMenu::popout);
        return;
    }
    context_.ports().window->open(QStringLiteral("chat:") + entry.key, entry.title);
}

bool DskShellList::rowMenuAvailable() const
{
    return liveRows() && inputs().threads->onMenu;
}

// Asks for a board with onMenu but not for the messages pane, unlike rowMenuAvailable(). A popout
// goes through popOut(), which off that pane opens the window port instead of calling the board.
void DskShellList::chooseRowMenu(const DskListEntry &entry, DskThreadMenu choice)
{
    if (!inputs().threads || !inputs().threads->onMenu)
        return;
    if (choice == DskThreadMenu::popout) {
        popOut(entry);
        return;
    }
    inputs().threads->onMenu(entry.key, choice);
}

void DskShellList::moveSelection(int delta, bool wrap)
{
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
    // With no next row this drops the selection, while a live board is left as it was.
    localSelection_ = next;
    Q_EMIT changed();
}

void DskShellList::closeSelection()
{
    if (liveRows()) {
        if (inputs().threads->onClose)
            inputs().threads->onClose();
        return;
    }
    localSelection_.reset();
    Q_EMIT changed();
}

} // namespace orvane
