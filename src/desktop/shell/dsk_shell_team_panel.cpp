/*
 * Tracks whether the team panel is open, loading, filled or failed, and runs team operations
 * through the callbacks in the shell inputs. Results land only after an await, so the coroutines
 * hold a QPointer to the panel and check that it lives and that the shell is still shown before
 * they write state. generation_ separates one opening from the next, while reads_ orders
 * overlapping reads inside one opening. changed() goes out after the state is set, so a view can
 * redraw straight from the accessors.
 */
#include "desktop/shell/dsk_shell_team_panel.h"

#include "core/transport/errors.h"
#include "desktop/shell/dsk_shell_list.h"

#include <QPointer>

namespace orvane {

DskShellTeamPanel::DskShellTeamPanel(DskShellContext &context, const DskShellList &list)
    : context_(context), list_(list)
{
}

void DskShellTeamPanel::dropPanel()
{
    // Outdates an opening's read still in flight: one begun under generation 3 finds 4 when it
    // resumes and returns without touching the panel.
    ++generation_;
    open_ = false;
    loading_ = false;
    snapshot_.reset();
    error_.reset();
}

void DskShellTeamPanel::followSelection()
{
    if (!open_)
        return;
    const std::optional<QString> selectedKey = inputs().threads ? inputs().threads->selectedKey : std::nullopt;
    // key_ holds the highlighted conversation from the moment of opening, so another selection, or
    // none, drops the panel without a signal.
    if (selectedKey != key_) {
        dropPanel();
        return;
    }
    const int changes = inputs().teams ? inputs().teams->openedTeamChanges : 0;
    if (changes == changesSeen_)
        return;
    // Recorded before the read starts, so further inputs with the same count start no second read,
    // even if this one fails.
    changesSeen_ = changes;
    // A member approved or removed elsewhere shows without closing and opening the panel.
    [[maybe_unused]] auto reading = reloadOpenTeam();
}

QCoro::Task<void> DskShellTeamPanel::openTeam()
{
    if (!inputs().teams)
        co_return;
    const int generation = ++generation_;
    key_ = list_.highlightId();
    changesSeen_ = inputs().teams->openedTeamChanges;
    open_ = true;
    loading_ = true;
    error_.reset();
    snapshot_.reset();
    // Sent before the read, so the view can show the empty loading state while the answer is
    // pending.
    Q_EMIT changed();
    const auto load = inputs().teams->loadOpened;
    if (!load)
        co_return;
    // Reads can overlap: if the opening starts read 1 and a team change starts read 2, which lands
    // first, read 1 must not replace it. If read 2 has left no snapshot, read 1 is still used.
    const int read = ++reads_;
    QPointer<DskShellTeamPanel> self(this);
    std::optional<DskTeamSnapshot> snapshot;
    try {
        // A throw leaves snapshot empty, and the code below turns that into the error text.
        snapshot = co_await load();
    } catch (...) {
    }
    if (!self || !self->context_.shown() || self->generation_ != generation)
        co_return;
    self->loading_ = false;
    // A read started since (a change of the team while this one ran) knows better.
    if (self->reads_ != read && self->snapshot_)
        co_return;
    if (snapshot)
        self->snapshot_ = std::move(snapshot);
    else
        self->error_ = kTeamLoadFailed;
    Q_EMIT self->changed();
}

void DskShellTeamPanel::closeTeam()
{
    dropPanel();
    Q_EMIT changed();
}

QCoro::Task<void> DskShellTeamPanel::reloadOpenTeam()
{
    if (!inputs().teams || !open_ || !inputs().teams->loadOpened)
        co_return;
    // Not incremented, because a reload belongs to the same opening. loading_ and the old snapshot
    // also stay as they are, so the panel keeps its content during the read.
    const int generation = generation_;
    const int read = ++reads_;
    auto load = inputs().teams->loadOpened;
    QPointer<DskShellTeamPanel> self(this);
    std::optional<DskTeamSnapshot> snapshot;
    try {
        snapshot = co_await load();
    } catch (...) {
        // The shown snapshot stays.
    }
    // Of reads that overlap, the last one started wins.
    if (!snapshot || !self || !self->context_.shown() || self->generation_ != generation || !self->open_
        || self->reads_ != read)
        co_return;
    // A good reload also recovers a panel whose first read failed, since it clears the error too.
    self->snapshot_ = std::move(snapshot);
    self->loading_ = false;
    self->error_.reset();
    Q_EMIT self->changed();
}

QCoro::Task<void> DskShellTeamPanel::setChatBannedMode(int mode)
{
    if (!inputs().teams || !inputs().teams->setChatBannedMode)
        throw StateError(kTeamLoadFailed);
    // Both callbacks are copied before the first await, because new inputs may replace the
    // originals while this coroutine is suspended.
    auto set = inputs().teams->setChatBannedMode;
    auto load = inputs().teams->loadOpened;
    QPointer<DskShellTeamPanel> self(this);
    co_await set(mode);
    if (!self || !self->context_.shown() || !self->open_)
        co_return;
    std::optional<DskTeamSnapshot> loaded;
    if (load) {
        try {
            loaded = co_await load();
        } catch (...) {
        }
    }
    if (!self || !self->context_.shown() || !self->open_)
        co_return;
    std::optional<DskTeamSnapshot> snapshot = loaded ? loaded : self->snapshot_;
    if (!snapshot)
        co_return;
    // Written over the read's value, so the panel shows the mode just set even when the read
    // failed and the previous snapshot is reused.
    snapshot->chatBannedMode = mode;
    self->snapshot_ = std::move(snapshot);
    Q_EMIT self->changed();
}

QCoro::Task<DskTeamSnapshot> DskShellTeamPanel::saveTeamEdit(std::optional<QString> name,
                                                            std::optional<QString> announcement)
{
    if (!inputs().teams || !inputs().teams->editTeam)
        throw StateError(kTeamLoadFailed);
    auto edit = inputs().teams->editTeam;
    QPointer<DskShellTeamPanel> self(this);
    auto edited = edit(std::move(name), std::move(announcement));
    const DskTeamSnapshot snapshot = co_await edited;
    if (self && self->context_.shown()) {
        self->snapshot_ = snapshot;
        Q_EMIT self->edited(snapshot);
        Q_EMIT self->changed();
    }
    // The result lives in the coroutine's own frame, so the caller receives it even if the panel
    // was destroyed during the save.
    co_return snapshot;
}

QCoro::Task<QList<SpeakSpan>> DskShellTeamPanel::saveSpeakWindows(QList<SpeakSpan> windows)
{
    if (!inputs().teams || !inputs().teams->setSpeakWindows)
        throw StateError(kTeamLoadFailed);
    auto save = inputs().teams->setSpeakWindows;
    QPointer<DskShellTeamPanel> self(this);
    auto saving = save(std::move(windows));
    const QList<SpeakSpan> saved = co_await saving;
    // Only one field is patched here, so there must be a loaded snapshot to patch.
    if (self && self->context_.shown() && self->open_ && self->snapshot_) {
        self->snapshot_->speakWindows = saved;
        Q_EMIT self->changed();
    }
    co_return saved;
}

QCoro::Task<void> DskShellTeamPanel::teamActionThenReload(std::function<QCoro::Task<void>()> action)
{
    if (!action)
        co_return;
    QPointer<DskShellTeamPanel> self(this);
    // An exception from the action leaves through the task to the caller, and the reload is
    // skipped.
    co_await action();
    if (self && self->context_.shown() && self->open_)
        co_await self->reloadOpenTeam();
}

QCoro::Task<void> DskShellTeamPanel::teamActionThenClose(std::function<QCoro::Task<void>()> action)
{
    if (!action)
        co_return;
    QPointer<DskShellTeamPanel> self(this);
    co_await action();
    // Reached only while the panel is still open, so a panel the user closed meanwhile causes no
    // extra generation or signal.
    if (self && self->context_.shown() && self->open_)
        self->closeTeam();
}

} // namespace orvane

#include "moc_dsk_shell_team_panel.cpp"
