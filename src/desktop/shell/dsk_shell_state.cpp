#include "desktop/shell/dsk_shell_state.h"

#include "desktop/controls/dsk_widths.h"
#include "desktop/shell/dsk_preview_catalog.h"

#include <QPointer>
#include <cmath>

namespace orvane {

DskDesktopShellState::DskDesktopShellState(DskDesktopShell inputs, DskShellDeps deps, QObject *parent)
    : QObject(parent), context_(std::move(inputs), std::move(deps)), teamPanel_(context_, *this),
      search_(context_, *this, cards_),
      cards_(context_, *this, search_, teamPanel_),
      window_(context_, *this, search_, cards_)
{
    connect(&window_, &DskShellWindow::changed, this, &DskDesktopShellState::changed);
    connect(&cards_, &DskShellCards::changed, this, &DskDesktopShellState::changed);
    connect(&search_, &DskShellSearch::changed, this, &DskDesktopShellState::changed);
    connect(&teamPanel_, &DskShellTeamPanel::changed, this, &DskDesktopShellState::changed);
    friendRequestOpensSeen_ = 0;
    followFriendRequests();
}

DskDesktopShellState::~DskDesktopShellState()
{
    window_.stop();
}

void DskDesktopShellState::setInputs(DskDesktopShell inputs)
{
    context_.setInputs(std::move(inputs));
    followFriendRequests();
    teamPanel_.followSelection();
    Q_EMIT changed();
}

std::optional<QString> DskDesktopShellState::highlightId() const
{
    if (liveRows())
        return inputs().threads->selectedKey;
    return localSelection_;
}

QList<DskListEntry> DskDesktopShellState::catalog() const
{
    if (liveRows())
        return inputs().threads->rows;
    if (pane_ == DskPane::contacts && inputs().contacts)
        return {};
    return dskEntriesFor(pane_);
}

std::optional<DskListEntry> DskDesktopShellState::selected() const
{
    const std::optional<QString> key = highlightId();
    if (!key)
        return std::nullopt;
    for (const DskListEntry &entry : catalog()) {
        if (entry.key == *key)
            return entry;
    }
    return std::nullopt;
}

bool DskDesktopShellState::rowMuted(const DskListEntry &entry) const
{
    return liveRows() ? entry.muted : localMuted_.contains(entry.key);
}

double DskDesktopShellState::listWidthIn(double maxWidth) const
{
    return dskClampListWidth(listWidth_, std::isfinite(maxWidth) ? maxWidth : 1024.0);
}

void DskDesktopShellState::noteLayoutSize(QSizeF size)
{
    if (std::isfinite(size.width()) && std::isfinite(size.height()))
        lastSize_ = size;
}

void DskDesktopShellState::dragSplitter(double dx, double maxWidth)
{
    // Clamped at once, so dragging far past a bound and back moves the edge straight away.
    const double clamped = dskClampListWidth(listWidth_ + dx, std::isfinite(maxWidth) ? maxWidth : 1024.0);
    if (clamped == listWidth_)
        return;
    listWidth_ = clamped;
    Q_EMIT changed();
}

void DskDesktopShellState::selectPane(DskPane pane)
{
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

void DskDesktopShellState::openSettings()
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

void DskDesktopShellState::openVersion()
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

void DskDesktopShellState::openThread(const QString &key)
{
    search_.reset();
    cards_.dropStageCard();
    showNewFriends_ = false;
    pane_ = DskPane::messages;
    teamPanel_.dropPanel();
    if (!inputs().threads)
        localSelection_ = key;
    Q_EMIT changed();
    if (inputs().threads && inputs().threads->onOpen)
        inputs().threads->onOpen(key);
}

void DskDesktopShellState::chooseMeSection(const std::optional<QString> &section)
{
    meSection_ = section;
    Q_EMIT changed();
}

void DskDesktopShellState::chooseSocialSection(const std::optional<QString> &section)
{
    socialSection_ = section;
    Q_EMIT changed();
}

void DskDesktopShellState::chooseSettingsSection(const QString &section)
{
    settingsSection_ = section;
    Q_EMIT changed();
}

void DskDesktopShellState::followFriendRequests()
{
    const int opens = inputs().friendRequestOpens;
    if (opens == friendRequestOpensSeen_)
        return;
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

void DskDesktopShellState::seedNavFace(const std::optional<ProfileInfo> &profile)
{
    if (!profile)
        return;
    const QString name = profile->displayName().trimmed();
    if (!name.isEmpty())
        navName_ = name;
    const QString avatar = profile->avatarUrl.value_or(QString()).trimmed();
    navAvatarUrl_ = avatar.isEmpty() ? std::nullopt : std::optional<QString>(avatar);
}

QCoro::Task<void> DskDesktopShellState::loadNavFace()
{
    navFaceRequested_ = true;
    const auto load = inputs().settings ? inputs().settings->loadProfile : nullptr;
    if (!load)
        co_return;
    QPointer<DskDesktopShellState> self(this);
    std::optional<ProfileInfo> profile;
    try {
        profile = co_await load();
    } catch (...) {
        // The rail keeps what it shows.
    }
    if (!self || !self->context_.shown() || !profile)
        co_return;
    seedNavFace(profile);
    Q_EMIT changed();
}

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

void DskDesktopShellState::moveSelection(int delta, bool wrap)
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
    localSelection_ = next;
    Q_EMIT changed();
}

void DskDesktopShellState::closeSelection()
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
