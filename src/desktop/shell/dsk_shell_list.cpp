/*
 * Holds what the shell's list column shows: the current pane, the selected row, the splitter width
 * and the rail's name and picture. With live rows, the rows and the selection come from the home's
 * thread board, otherwise from the pane's catalog and local state. selectPane(), openSettings()
 * and openVersion() leave the search and drop the stage card, set their fields and emit changed()
 * once at the end, so listeners see a finished state. Opening a conversation is passed on to the
 * home through the board's callbacks.
 */
#include "desktop/shell/dsk_shell_list.h"

#include "desktop/controls/dsk_widths.h"
#include "desktop/shell/dsk_preview_catalog.h"
#include "desktop/shell/dsk_shell_cards.h"
#include "desktop/shell/dsk_shell_search.h"
#include "desktop/shell/dsk_shell_team_panel.h"

#include <QPointer>
#include <cmath>

namespace orvane {

DskShellList::DskShellList(DskShellContext &context, DskShellSearch &search, DskShellCards &cards,
                           DskShellTeamPanel &teamPanel)
    : context_(context), search_(search), cards_(cards), teamPanel_(teamPanel)
{
}

std::optional<QString> DskShellList::highlightId() const
{
    if (liveRows())
        return inputs().threads->selectedKey;
    return localSelection_;
}

QList<DskListEntry> DskShellList::catalog() const
{
    if (liveRows())
        return inputs().threads->rows;
    // With a contact board the list has no rows here, so catalog entries do not mix with live
    // contacts.
    if (pane_ == DskPane::contacts && inputs().contacts)
        return {};
    return dskEntriesFor(pane_);
}

std::optional<DskListEntry> DskShellList::selected() const
{
    const std::optional<QString> key = highlightId();
    if (!key)
        return std::nullopt;
    for (const DskListEntry &entry : catalog()) {
        if (entry.key == *key)
            return entry;
    }
    // A hidden conversation opened from the search shows on the stage though the list
    // leaves its row out.
    if (pane_ == DskPane::messages && liveRows()) {
        for (const DskListEntry &entry : inputs().threads->hiddenRows) {
            if (entry.key == *key)
                return entry;
        }
    }
    return std::nullopt;
}

bool DskShellList::rowMuted(const DskListEntry &entry) const
{
    return liveRows() ? entry.muted : localMuted_.contains(entry.key);
}

// Clamped on each call without storing the result, so a narrow window does not lose the wider
// width the user dragged to. A non-finite maximum counts as 1024.
double DskShellList::listWidthIn(double maxWidth) const
{
    return dskClampListWidth(listWidth_, std::isfinite(maxWidth) ? maxWidth : 1024.0);
}

void DskShellList::noteLayoutSize(QSizeF size)
{
    if (std::isfinite(size.width()) && std::isfinite(size.height()))
        lastSize_ = size;
}

void DskShellList::dragSplitter(double dx, double maxWidth)
{
    // Clamped at once, so dragging far past a bound and back moves the edge straight away.
    const double clamped = dskClampListWidth(listWidth_ + dx, std::isfinite(maxWidth) ? maxWidth : 1024.0);
    if (clamped == listWidth_)
        return;
    listWidth_ = clamped;
    Q_EMIT changed();
}

void DskShellList::selectPane(DskPane pane)
{
    // Taken before pane_ is overwritten. Picking the current pane again still clears its selection
    // and emits changed(), but skips the page-change notice.
    const bool changedPane = pane != pane_;
    search_.leaveKeepQuery();
    cards_.dropStageCard();
    showNewFriends_ = false;
    pane_ = pane;
    localSelection_.reset();
    if (pane == DskPane::me)
        meSection_.reset();
    if (pane != DskPane::messages)
        teamPanel_.dropPanel();
    if (changedPane)
        context_.notifyPageChanged();
    Q_EMIT changed();
}

// Does what selectPane() does for the settings pane and also clears meSection_.
void DskShellList::openSettings()
{
    const bool changedPane = pane_ != DskPane::settings;
    search_.leaveKeepQuery();
    cards_.dropStageCard();
    showNewFriends_ = false;
    pane_ = DskPane::settings;
    localSelection_.reset();
    meSection_.reset();
    teamPanel_.dropPanel();
    if (changedPane)
        context_.notifyPageChanged();
    Q_EMIT changed();
}

void DskShellList::openVersion()
{
    const bool alreadyShown = pane_ == DskPane::me && meSection_ == QStringLiteral("about");
    search_.leaveKeepQuery();
    cards_.dropStageCard();
    showNewFriends_ = false;
    pane_ = DskPane::me;
    meSection_ = QStringLiteral("about");
    localSelection_.reset();
    teamPanel_.dropPanel();
    if (!alreadyShown)
        context_.notifyPageChanged();
    Q_EMIT changed();
}

// Emits nothing: openThread() and openConversation() emit changed() themselves once their state is
// set, and only then call the home.
void DskShellList::enterMessages()
{
    search_.reset();
    cards_.dropStageCard();
    showNewFriends_ = false;
    pane_ = DskPane::messages;
    teamPanel_.dropPanel();
}

void DskShellList::openThread(const QString &key)
{
    enterMessages();
    // Without a thread board there is no home to record the choice, so the key is kept here for
    // highlightId().
    if (!inputs().threads)
        localSelection_ = key;
    Q_EMIT changed();
    if (inputs().threads && inputs().threads->onOpen)
        inputs().threads->onOpen(key);
}

void DskShellList::openConversation(const QString &conversationKey, const QString &title)
{
    enterMessages();
    Q_EMIT changed();
    if (inputs().threads && inputs().threads->onOpenConversation)
        inputs().threads->onOpenConversation(conversationKey, title);
}

void DskShellList::chooseMeSection(const std::optional<QString> &section)
{
    meSection_ = section;
    Q_EMIT changed();
}

void DskShellList::chooseSocialSection(const std::optional<QString> &section)
{
    socialSection_ = section;
    Q_EMIT changed();
}

void DskShellList::chooseSettingsSection(const QString &section)
{
    settingsSection_ = section;
    Q_EMIT changed();
}

void DskShellList::followFriendRequests()
{
    const int opens = inputs().friendRequestOpens;
    if (opens == friendRequestOpensSeen_)
        return;
    // Stored before the checks below, so a request that cannot be shown is used up and does not
    // open the page later. Several raises between two calls count as one: going from 1 to 3 opens
    // it once.
    friendRequestOpensSeen_ = opens;
    if (opens <= 0 || !inputs().newFriendsBuilder)
        return;
    search_.leaveKeepQuery();
    cards_.dropStageCard();
    pane_ = DskPane::contacts;
    localSelection_.reset();
    teamPanel_.dropPanel();
    showNewFriends_ = true;
}

// A blank name keeps the last one, while a missing or blank avatar clears the picture address.
// Without a profile both stay.
void DskShellList::seedNavFace(const std::optional<ProfileInfo> &profile)
{
    if (!profile)
        return;
    const QString name = profile->displayName().trimmed();
    if (!name.isEmpty())
        navName_ = name;
    const QString avatar = profile->avatarUrl.value_or(QString()).trimmed();
    navAvatarUrl_ = avatar.isEmpty() ? std::nullopt : std::optional<QString>(avatar);
}

QCoro::Task<void> DskShellList::loadNavFace()
{
    navFaceRequested_ = true;
    // Copied into the coroutine, so the loader outlives a setInputs() during the wait.
    const auto load = inputs().settings ? inputs().settings->loadProfile : nullptr;
    if (!load)
        co_return;
    QPointer<DskShellList> self(this);
    std::optional<ProfileInfo> profile;
    try {
        profile = co_await load();
    } catch (...) {
        // The rail keeps what it shows.
    }
    // The list may be destroyed or the shell stopped while the load runs, so self is tested before
    // any member is touched. A failed load leaves profile empty and also ends here.
    if (!self || !self->context_.shown() || !profile)
        co_return;
    seedNavFace(profile);
    Q_EMIT changed();
}

} // namespace orvane

#include "moc_dsk_shell_list.cpp"
