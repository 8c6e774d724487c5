#include "phone/inbox/inbox_state.h"

#include "contacts/person_name_book.h"
#include "core/base/redact.h"
#include "core/base/time_source.h"
#include "core/transport/core_exception.h"
#include "core/transport/core_failures.h"
#include "core/transport/kick_hub.h"
#include "im/hidden/hidden_controller.h"
#include "im/hidden/hidden_keys.h"
#include "im/read/chat_read_provider.h"
#include "im/read/nim_conversation_mapping.h"
#include "im/read/nim_startup_grace.h"
#include "im/stores/notify_runtime_books.h"
#include "im/stores/stick_top_store.h"
#include "im/stores/unread_hold_store.h"
#include "im/teams/team_events.h"
#include "im/teams/team_exit_hub.h"
#include "im/teams/team_exit_log.h"
#include "im/teams/team_exit_rows.h"
#include "im/teams/team_stale_controller.h"

#include <QDebug>

namespace orvane {

std::pair<int, int> inboxUnreadSplit(const ConversationRows &rows)
{
    int muted = 0;
    int unmuted = 0;
    for (const ConversationRow &row : rows) {
        if (row->unread < 1)
            continue;
        (row->muted ? muted : unmuted) += row->unread;
    }
    return {muted, unmuted};
}

bool inboxPollDue(std::optional<Instant> lastSignal, Instant now)
{
    return !lastSignal || now - *lastSignal >= kInboxPollGapMicros;
}

InboxPageState::InboxPageState(InboxPageArgs args, InboxServices services, QObject *parent)
    : QObject(parent), args_(std::move(args)), services_(std::move(services))
{
    if (!services_.monotonic)
        services_.monotonic = &monotonicClock();
    if (!services_.timers)
        services_.timers = &systemTimers();
    if (!services_.exitLog)
        services_.exitLog = &TeamExitLog::instance();
    if (!services_.exitHub)
        services_.exitHub = &TeamExitHub::instance();
    if (!services_.names)
        services_.names = &PersonNameBook::instance();
    table_ = std::make_unique<LocalConversationTable>(*services_.names);
}

InboxPageState::~InboxPageState() { end(); }

Instant InboxPageState::now() const { return services_.monotonic->nowMicros(); }

bool InboxPageState::isTeamGateBasis() const
{
    const std::optional<ConversationListSnapshot> &snapshot = args_.reads->cachedSnapshot();
    return snapshot && snapshot->teamReconcileBasis;
}

void InboxPageState::start()
{
    if (started_)
        return;
    started_ = true;
    QPointer<InboxPageState> self(this);
    readsListener_ = args_.reads->addRefreshListener([self] {
        if (self)
            self->onReadsRefresh();
    });
    readsListening_ = true;
    hydrateNameBook();

    TeamExitLog &log = *services_.exitLog;
    log.bind(args_.account.accid);
    connections_ << connect(&log, &TeamExitLog::changed, this, [this] { onExitLog(); });
    connections_ << connect(services_.exitHub, &TeamExitHub::exited, this,
                            [this](const TeamExitNotice &notice) { onExitNotice(notice); });
    if (services_.teamEvents)
        connections_ << connect(services_.teamEvents, &TeamEventSource::events, this,
                                [this](const TeamRefresh &event) { onTeamEvent(event); });

    if (HiddenConversationController *hidden = args_.hidden) {
        muteTicket_ = hidden->bindMuteHandler([self](QString key, bool muted) -> QCoro::Task<void> {
            if (!self)
                throw StateError(kHiddenMuteUnboundText);
            co_await self->setMutedByKey(std::move(key), muted);
        });
        openTicket_ = hidden->bindOpenHandler([self](ConversationSummary row) {
            if (self)
                self->open(std::move(row));
        });
        connections_ << connect(hidden, &HiddenConversationController::changed, this, [this] { onHiddenChanged(); });
    }
    if (args_.staleTeams)
        connections_ << connect(args_.staleTeams, &StaleTeamConversationController::changed, this,
                                [this] { onHiddenChanged(); });

    if (isTeamGateBasis())
        teamGateOpen_ = true;
    else
        armTeamGateFallback();

    connections_ << connect(table_.get(), &LocalConversationTable::updates, this,
                            [this](const ConversationTableDiff &diff) { onLocalDiff(diff); });
    reload(false, true);
    restoreStickTops();
}

void InboxPageState::end()
{
    if (!started_ || ended_)
        return;
    ended_ = true;
    teamGateTimer_.reset();
    for (const QMetaObject::Connection &connection : std::as_const(connections_))
        disconnect(connection);
    connections_.clear();
    if (HiddenConversationController *hidden = args_.hidden) {
        hidden->unbindOpenHandler(openTicket_);
        hidden->unbindMuteHandler(muteTicket_);
    }
    stopPoll();
    table_->dispose();
    if (readsListening_)
        args_.reads->removeRefreshListener(readsListener_);
    readsListening_ = false;
}

void InboxPageState::setActive(bool active)
{
    if (args_.active == active)
        return;
    args_.active = active;
    if (active) {
        ensurePoll();
        reload();
    } else {
        stopPoll();
    }
}

void InboxPageState::noteForeground(bool foreground)
{
    if (foreground_ == foreground)
        return;
    foreground_ = foreground;
    if (foreground) {
        ensurePoll();
        reload();
    } else {
        stopPoll();
    }
}

QCoro::Task<void> InboxPageState::reload(bool force, bool showLoading)
{
    if (reloading_) {
        if (force)
            reloadAgain_ = true;
        co_return;
    }
    reloading_ = true;
    ++reloadsStarted_;
    QPointer<InboxPageState> self(this);
    // One more reload follows when forced ones arrived meanwhile: a loop, not a recursion, so a
    // burst of refresh signals never stacks frames.
    bool first = true;
    while (true) {
        co_await reloadSteps(first && showLoading);
        if (!self)
            co_return;
        first = false;
        reloading_ = false;
        if (!reloadAgain_ || !attached()) {
            reloadAgain_ = false;
            co_return;
        }
        reloadAgain_ = false;
        reloading_ = true;
        ++reloadsStarted_;
    }
}

QCoro::Task<void> InboxPageState::reloadSteps(bool showLoading)
{
    QPointer<InboxPageState> self(this);
    if (showLoading && rows().isEmpty() && attached()) {
        loading_ = true;
        error_.reset();
        rebuild();
    }
    const QString accid = args_.account.accid;
    const QString token = args_.account.token;
    std::exception_ptr failure;
    bool signOut = false;
    std::optional<QString> text;
    try {
        QCoro::Task<void> names = ensurePersonNames();
        QCoro::Task<LocalConversationRows> localRead = args_.reads->fetchLocalConversationRows(accid);
        if (!holdsRestored_)
            co_await restoreUnreadHolds();
        if (!self)
            co_return;
        const LocalConversationRows local = co_await std::move(localRead);
        if (!self)
            co_return;
        co_await std::move(names);
        if (!self || !attached())
            co_return;
        const bool hadLocal = local.rows && !local.rows->isEmpty();
        if (hadLocal)
            offerRows(*local.rows, ConversationTableRole::Cache, local.seq);
        table_->restampDisplayNames();
        ensurePoll();
        const std::optional<ConversationTableShot> shot =
            co_await args_.reads->fetchRemoteConversationShot(token, hadLocal, local.blocked, accid);
        if (!self || !attached())
            co_return;
        if (shot) {
            offerRows(shot->rows, ConversationTableRole::Sync, shot->seq);
        } else if (loading_) {
            loading_ = false;
            error_.reset();
            rebuild();
            emitUnreadSplit();
        }
        if (attached() && !error_) {
            afterRows();
            flushPendingCloudDeletes();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self || !attached())
        co_return;
    // Coroutines cannot wait inside a handler: the failure is judged here, by its kind.
    try {
        std::rethrow_exception(failure);
    } catch (const NimStartupPending &) {
        // The IM service is still starting: the placeholder stays and the poll asks again.
        ensurePoll();
        co_return;
    } catch (const CoreException &core) {
        if (core.status() == 401) {
            signOut = !isSessionReplaced(core.code());
        } else {
            text = redact(presentError(core));
        }
    } catch (const std::exception &other) {
        text = redact(presentError(other));
    } catch (...) {
        text = QStringLiteral("加载失败");
    }
    if (signOut) {
        if (args_.onUnauthorized)
            co_await args_.onUnauthorized();
        co_return;
    }
    if (!text)
        co_return;
    if (args_.offline) {
        loading_ = false;
        error_.reset();
        rebuild();
    } else if (showLoading || rows().isEmpty()) {
        error_ = text;
        loading_ = false;
        rebuild();
    }
}

QCoro::Task<void> InboxPageState::restoreUnreadHolds()
{
    QPointer<InboxPageState> self(this);
    UnreadHoldMap loaded;
    if (args_.unreadHolds) {
        try {
            loaded = co_await args_.unreadHolds->load(args_.account.accid);
        } catch (const std::exception &) {
            loaded.clear();
        }
    }
    if (!self || !attached())
        co_return;
    for (auto it = loaded.cbegin(); it != loaded.cend(); ++it) {
        holds_.insert(it.key(), it.value());
        if (it.key().startsWith(QLatin1String("nim:"))) {
            const QString imId = it.key().mid(4).trimmed();
            if (!imId.isEmpty())
                resetNotifyFold(imId);
        }
    }
    holdsRestored_ = true;
}

void InboxPageState::persistUnreadHolds()
{
    if (args_.unreadHolds)
        args_.unreadHolds->save(args_.account.accid, holds_);
}

QCoro::Task<void> InboxPageState::restoreStickTops()
{
    if (!args_.stickTop)
        co_return;
    QPointer<InboxPageState> self(this);
    QSet<qint64> ids;
    try {
        ids = co_await args_.stickTop->load(args_.account.accid);
    } catch (const std::exception &) {
        ids.clear();
    }
    if (!self || !attached())
        co_return;
    stickTopsRestored_ = true;
    if (ids.isEmpty())
        co_return;
    for (qint64 id : std::as_const(ids)) {
        if (!stickOverrides_.contains(id))
            stickOverrides_.insert(id, true);
    }
    rebuild();
}

void InboxPageState::persistStickTops()
{
    if (!args_.stickTop)
        return;
    QSet<qint64> ids;
    for (auto it = stickOverrides_.cbegin(); it != stickOverrides_.cend(); ++it) {
        if (it.value())
            ids.insert(it.key());
    }
    args_.stickTop->save(args_.account.accid, ids);
}

QCoro::Task<void> InboxPageState::hydrateNameBook()
{
    QPointer<InboxPageState> self(this);
    co_await services_.names->bindAccount(args_.account.accid);
    if (self && attached())
        rebuild();
}

void InboxPageState::offerRows(QList<ConversationSummary> rows, ConversationTableRole role, qint64 seq)
{
    const qsizetype holdsBefore = holds_.size();
    rows = withoutDeletedTeams(rows);
    settlePendingHides(rows, role == ConversationTableRole::Sync);
    const TeamExitLog &log = *services_.exitLog;
    rows = withoutExitedTeams(rows, [&log](const QString &teamId) { return log.blocks(teamId); },
                              args_.account.accid);
    rows.removeIf([this](const ConversationSummary &row) { return rowIsPendingHide(row); });
    rememberNotifyTitles(rows);
    table_->offer(ingestFlags(), rows, role, seq);
    if (holds_.size() != holdsBefore)
        persistUnreadHolds();
}

ConversationIngestFlags InboxPageState::ingestFlags()
{
    ConversationIngestFlags flags;
    flags.unreadHolds = &holds_;
    flags.stickTopOverrides = stickOverrides_;
    flags.muteOverrides = muteOverrides_;
    flags.stickTopsRestored = stickTopsRestored_;
    if (args_.hidden && !args_.hidden->keys().isEmpty()) {
        QPointer<HiddenConversationController> hidden(args_.hidden);
        flags.keep = [hidden](const ConversationSummary &row) {
            const std::optional<QString> key = hiddenConversationKeyOf(row);
            return hidden && key && hidden->contains(*key);
        };
    }
    return flags;
}

bool InboxPageState::rowIsPendingHide(const ConversationSummary &row) const
{
    if (pendingHideIds_.contains(row.id))
        return true;
    if (pendingHideKeys_.isEmpty())
        return false;
    const std::optional<QString> key = hiddenConversationKeyOf(row);
    if (!key)
        return false;
    for (const QString &pending : pendingHideKeys_) {
        if (pending == *key)
            return true;
    }
    return false;
}

void InboxPageState::settlePendingHides(const QList<ConversationSummary> &rows, bool isSync)
{
    if (!isSync)
        return;
    const QSet<qint64> pending = pendingHideIds_;
    for (qint64 id : pending) {
        if (!settledHideIds_.contains(id))
            continue;
        const std::optional<QString> key =
            pendingHideKeys_.contains(id) ? std::optional<QString>(pendingHideKeys_.value(id)) : std::nullopt;
        const bool listed = std::any_of(rows.cbegin(), rows.cend(), [&](const ConversationSummary &row) {
            return row.id == id || (key && hiddenConversationKeyOf(row) == key);
        });
        if (!listed) {
            pendingHideIds_.remove(id);
            pendingHideKeys_.remove(id);
        }
    }
    settledHideIds_.removeIf([this](qint64 id) { return !pendingHideIds_.contains(id); });
}

void InboxPageState::onLocalDiff(const ConversationTableDiff &diff)
{
    if (!attached())
        return;
    const bool gateOpened = tryOpenTeamGate();
    if (pointerDown_) {
        diffDeferred_ = true;
        deferredDiff_ = diff;
        if (gateOpened)
            rebuild();
        return;
    }
    paintDiff(diff, gateOpened);
}

void InboxPageState::releasePointer()
{
    pointerDown_ = false;
    if (diffDeferred_ && attached()) {
        const ConversationTableDiff diff = *deferredDiff_;
        diffDeferred_ = false;
        deferredDiff_.reset();
        paintDiff(diff, false);
    }
}

void InboxPageState::paintDiff(const ConversationTableDiff &diff, bool gateOpened)
{
    clearMatchedOverrides(diff.rows());
    const bool quiet = !diff.changed
                       || (diff.added == 0 && diff.updated == 0 && diff.removed == 0 && !diff.reordered && !loading_
                           && !error_ && !gateOpened);
    if (quiet) {
        if (attached()
            && (gateOpened || (loading_ && (diff.role == ConversationTableRole::Sync || !diff.rows().isEmpty()))
                || error_)) {
            loading_ = false;
            error_.reset();
            rebuild();
            emitUnreadSplit();
        }
        return;
    }
    noteIncomingSounds(diff.rows());
    QList<ConversationSummary> refreshed;
    refreshed.reserve(diff.rows().size());
    for (const ConversationRow &row : diff.rows())
        refreshed.append(applyLocal(*row));
    Q_EMIT listRefreshed(refreshed);
    if (!attached())
        return;
    loading_ = false;
    error_.reset();
    rebuild();
    emitUnreadSplit();
}

void InboxPageState::clearMatchedOverrides(const ConversationRows &rows)
{
    if (stickOverrides_.isEmpty() && muteOverrides_.isEmpty())
        return;
    for (const ConversationRow &row : rows) {
        if (auto it = stickOverrides_.find(row->id); it != stickOverrides_.end() && it.value() == row->stickTop)
            stickOverrides_.erase(it);
        if (auto it = muteOverrides_.find(row->id); it != muteOverrides_.end() && it.value() == row->muted)
            muteOverrides_.erase(it);
    }
}

void InboxPageState::commitRows(const QList<ConversationSummary> &rows)
{
    // A local edit: the next merge starts from the edited rows. Rows that stay equal keep
    // their shared object, so the list repaints only what changed.
    const ConversationRows &current = table_->rows();
    QHash<qint64, ConversationRow> byId;
    byId.reserve(current.size());
    for (const ConversationRow &row : current)
        byId.insert(row->id, row);
    ConversationRows next;
    next.reserve(rows.size());
    for (const ConversationSummary &row : rows) {
        const ConversationRow same = byId.value(row.id);
        next.append(same && *same == row ? same : shareConversationRow(row));
    }
    table_->replaceRows(std::move(next));
    rebuild();
}

bool InboxPageState::tryOpenTeamGate()
{
    if (teamGateOpen_)
        return false;
    if (!isTeamGateBasis())
        return false;
    teamGateOpen_ = true;
    teamGateTimer_.reset();
    return true;
}

void InboxPageState::armTeamGateFallback()
{
    teamGateTimer_ = services_.timers->createTimer([this] {
        if (attached() && !teamGateOpen_) {
            teamGateOpen_ = true;
            rebuild();
            emitUnreadSplit();
        }
    });
    teamGateTimer_->start(args_.teamGateWait);
}

ConversationSummary InboxPageState::applyLocal(const ConversationSummary &row) const
{
    ConversationSummary shown = row;
    if (auto it = stickOverrides_.constFind(row.id); it != stickOverrides_.cend() && it.value() != row.stickTop)
        shown.stickTop = it.value();
    if (auto it = muteOverrides_.constFind(row.id); it != muteOverrides_.cend() && it.value() != row.muted)
        shown.muted = it.value();
    return shown;
}

ConversationRows InboxPageState::visible() const
{
    const ConversationRows &all = table_->rows();
    const QString &accid = args_.account.accid;
    const bool anyHidden = args_.hidden && !args_.hidden->keys().isEmpty();
    const bool anyPending = !pendingHideIds_.isEmpty() || !pendingHideKeys_.isEmpty();
    const bool anyOverride = !stickOverrides_.isEmpty() || !muteOverrides_.isEmpty();
    const bool basis = isTeamGateBasis();
    const TeamExitLog &log = *services_.exitLog;
    const StaleTeamConversationController *stale = args_.staleTeams;
    const auto staleContains = [stale](const QString &id) { return stale && stale->contains(id); };
    ConversationRows shown;
    shown.reserve(all.size());
    for (const ConversationRow &row : all) {
        const bool team = row->peer.convType == QLatin1String("team");
        if (team && isDeletedTeamPeer(row->peer))
            continue;
        if (anyPending && rowIsPendingHide(*row))
            continue;
        if (anyHidden) {
            const std::optional<QString> key = hiddenConversationKeyOf(*row);
            if (key && args_.hidden->contains(*key))
                continue;
        }
        if (team
            && (!teamGateOpen_ || log.blocksRow(*row, accid)
                || teamRowHiddenByTombstone(staleContains, *row, basis, accid, stale && stale->loaded())))
            continue;
        if (anyOverride && (stickOverrides_.contains(row->id) || muteOverrides_.contains(row->id))) {
            const ConversationSummary local = applyLocal(*row);
            if (!(local == *row)) {
                shown.append(shareConversationRow(local));
                continue;
            }
        }
        shown.append(row);
    }
    // The table keeps its rows in order (an order kept comes back as the same list); a local
    // pin or a chat's report can move one.
    return sortConversationRows(shown);
}

int InboxPageState::unmutedUnread() const { return inboxUnreadSplit(visible()).second; }

void InboxPageState::emitUnreadSplit()
{
    const auto [muted, unmuted] = inboxUnreadSplit(visible());
    if (args_.onUnreadSplit)
        args_.onUnreadSplit(unmuted, muted);
    publishRoster();
}

void InboxPageState::publishRoster()
{
    if (!args_.hidden)
        return;
    QList<ConversationSummary> roster;
    roster.reserve(rows().size());
    for (const ConversationRow &row : rows())
        roster.append(applyLocal(*row));
    args_.hidden->setRoster(std::move(roster), teamProfiles_);
}

void InboxPageState::onHiddenChanged()
{
    if (!attached())
        return;
    rebuild();
    const auto [muted, unmuted] = inboxUnreadSplit(visible());
    if (args_.onUnreadSplit)
        args_.onUnreadSplit(unmuted, muted);
}

bool InboxPageState::pollRunning() const { return pollTimer_ && pollTimer_->isActive(); }

void InboxPageState::ensurePoll()
{
    if (!args_.active || pollTimer_)
        return;
    pollTimer_ = services_.timers->createTimer([this] {
        pollTimer_->start(kInboxPollPeriod);
        onPollTick();
    });
    pollTimer_->start(kInboxPollPeriod);
}

void InboxPageState::stopPoll() { pollTimer_.reset(); }

void InboxPageState::onPollTick()
{
    if (pointerDown_ || (screen_.onTop && !screen_.onTop()))
        return;
    if (inboxPollDue(lastRefreshSignalAt_, now()))
        reload();
}

void InboxPageState::onReadsRefresh()
{
    lastRefreshSignalAt_ = now();
    if (attached())
        reload(true);
}

void InboxPageState::snack(const QString &text)
{
    if (screen_.snack)
        screen_.snack(text);
}

} // namespace orvane

#include "moc_inbox_state.cpp"
