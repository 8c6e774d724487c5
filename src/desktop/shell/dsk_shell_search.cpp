#include "desktop/shell/dsk_preview_catalog.h"
#include "desktop/shell/dsk_shell_state.h"

#include <algorithm>

namespace orvane {

QString DskDesktopShellState::searchQuery() const
{
    return dskCommittedQuery(searchText_, searchComposingStart_, searchComposingEnd_).trimmed();
}

QList<DskSearchHit> DskDesktopShellState::searchHits() const
{
    const QList<DskPerson> people = inputs().contacts ? inputs().contacts->people : QList<DskPerson>();
    const QList<DskListEntry> rows = inputs().threads ? inputs().threads->rows : dskEntriesFor(DskPane::messages);
    return dskGlobalSearch(people, searchQuery(), rows);
}

void DskDesktopShellState::onSearchFocus(bool focused)
{
    searchFocus_ = focused;
    if (!focused)
        return;
    searchParked_ = false;
    if (!searching_) {
        searching_ = true;
        Q_EMIT changed();
    }
}

void DskDesktopShellState::onSearchEdited(const QString &text, int composingStart, int composingEnd)
{
    if (text == searchText_ && composingStart == searchComposingStart_ && composingEnd == searchComposingEnd_)
        return;
    searchText_ = text;
    searchComposingStart_ = composingStart;
    searchComposingEnd_ = composingEnd;
    searchCursor_ = 0;
    // A parked query stays in the box without bringing the search back; focusing the box does.
    if (!searchParked_ && !text.isEmpty())
        searching_ = true;
    Q_EMIT changed();
}

bool DskDesktopShellState::onSearchKey(int key)
{
    if (key != Qt::Key_Escape)
        return false;
    if (stageCardShown())
        clearStageCard();
    else
        clearSearch();
    return true;
}

void DskDesktopShellState::clearSearchFields()
{
    searchParked_ = false;
    searchCursor_ = 0;
    searching_ = false;
    searchText_.clear();
    searchComposingStart_ = -1;
    searchComposingEnd_ = -1;
    searchFocus_ = false;
}

void DskDesktopShellState::clearSearch()
{
    clearSearchFields();
    Q_EMIT changed();
}

void DskDesktopShellState::leaveSearchKeepQuery()
{
    searchParked_ = true;
    searchCursor_ = 0;
    searching_ = false;
    searchFocus_ = false;
}

void DskDesktopShellState::activateSearch()
{
    const QList<DskSearchHit> hits = searchHits();
    if (hits.isEmpty())
        return;
    activateHit(hits.at(std::clamp(searchCursor_, 0, int(hits.size()) - 1)));
}

void DskDesktopShellState::activateHit(const DskSearchHit &hit)
{
    if (hit.bucket == DskSearchBucket::contact) {
        if (hit.person)
            presentStagePerson(*hit.person);
        return;
    }
    openThread(hit.id);
}

void DskDesktopShellState::stepSearch(int delta, bool wrap)
{
    const int count = int(searchHits().size());
    if (count == 0 || delta == 0)
        return;
    int next = searchCursor_ + delta;
    if (wrap)
        next = ((next % count) + count) % count;
    else if (next < 0 || next >= count)
        return;
    searchCursor_ = next;
    Q_EMIT changed();
}

void DskDesktopShellState::setSearchCursor(int index)
{
    if (index == searchCursor_)
        return;
    searchCursor_ = index;
    Q_EMIT changed();
}

void DskDesktopShellState::openHitAvatar(const DskSearchHit &hit)
{
    // A hit keeps only its row's key, title and preview: a team card made from it has no team
    // id and keeps its stand-in snapshot.
    DskListEntry row;
    row.key = hit.id;
    row.title = hit.title;
    row.preview = hit.subtitle;
    if (hit.isTeam || hit.bucket == DskSearchBucket::team) {
        row.isTeam = true;
        presentStageTeam(row);
        return;
    }
    presentStagePerson(hit.person ? *hit.person : cardPerson(row));
}

DskShortcutMap DskDesktopShellState::shortcutMap() const
{
    // With a thread board Enter belongs to the focused control (the composer, the search box).
    return dskShortcutIntents(!inputs().threads.has_value());
}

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
        Q_EMIT searchFocusRequested();
        return;
    case DskShortcutId::closeWindow:
        closeMain();
        return;
    case DskShortcutId::settings:
        openSettings();
        return;
    case DskShortcutId::cycleSession:
        step(+1, true);
        return;
    case DskShortcutId::listUp:
        step(-1);
        return;
    case DskShortcutId::listDown:
        step(+1);
        return;
    case DskShortcutId::send:
        if (!searchText_.trimmed().isEmpty())
            activateSearch();
        else if (!searchFocus_)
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
    if (!searchText_.trimmed().isEmpty()) {
        stepSearch(delta, wrap);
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

DskDismissTarget DskDesktopShellState::dismissTarget() const
{
    if (layerOpen_)
        return DskDismissTarget::layer;
    if (stageCardShown())
        return DskDismissTarget::card;
    if (searchFocus_ || !searchText_.isEmpty())
        return DskDismissTarget::search;
    if (highlightId())
        return DskDismissTarget::selection;
    return DskDismissTarget::none;
}

DskDismissTarget DskDesktopShellState::onDismiss()
{
    const DskDismissTarget target = dismissTarget();
    switch (target) {
    case DskDismissTarget::layer:
        closeLayer();
        break;
    case DskDismissTarget::card:
        clearStageCard();
        break;
    case DskDismissTarget::search:
        clearSearch();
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
