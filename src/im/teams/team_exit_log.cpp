/*
 * Keeps the signed-in account's record of teams the user is out of: which conversations are
 * hidden, the history lines and how far they were read. Public calls that change it wrap a job and
 * pass it to one serial queue; a job that alters something saves through persist and emits
 * changed. Notices and activities that arrive before bindJob has run are parked in the queued
 * lists, and bindJob replays them. detach acts at once, outside the queue, and raises generation_
 * so that older jobs are dropped. Notices for screens go out through TeamExitHub.
 */
#include "im/teams/team_exit_log.h"

#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "im/read/nim_conversation_mapping.h"
#include "im/teams/team_exit_hub.h"
#include "im/teams/team_exit_ledger.h"
#include "im/teams/team_exit_rows.h"
#include "im/stores/team_exit_store.h"
#include "platform/store_write_chain.h"

#include <QPointer>
#include <algorithm>
#include <cstdlib>
#include <functional>

namespace orvane {
namespace {

QString exitLogCanonical(const QString &teamId) { return canonicalTeamId(teamId).value_or(QString()); }

// Left and the activity kinds give false: applyNotice hides the team for them but writes no
// history line.
bool exitLogIsExit(TeamExitKind kind)
{
    return kind == TeamExitKind::Dissolved || kind == TeamExitKind::Kicked || kind == TeamExitKind::Ended;
}

// The encoder stores the same rounded value, so an entry compares with the seen mark alike before
// and after a reload.
qint64 exitLogFloorMillis(Instant micros)
{
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

QCoro::Task<void> exitLogSkipped()
{
    co_return;
}

template<typename T>
void exitLogQueue(QList<T> &queue, T item)
{
    queue.append(std::move(item));
    while (queue.size() > TeamExitLog::kMaxQueued)
        queue.removeFirst();
}

} // namespace

TeamExitLog::TeamExitLog(QObject *parent) : TeamExitLog(systemClock(), parent) {}

TeamExitLog::TeamExitLog(const Clock &clock, QObject *parent)
    : QObject(parent),
      clock_(clock),
      store_(std::make_shared<MemoryTeamExitStore>()),
      jobs_(std::make_unique<StoreWriteChain>(QStringLiteral("team-exit")))
{
}

TeamExitLog::~TeamExitLog() = default;

TeamExitLog &TeamExitLog::instance()
{
    static TeamExitLog *log = new TeamExitLog(); // lives as long as the process
    return *log;
}

// The generation is read when the work is asked for and compared when its turn comes. The jobs
// passed in are plain lambdas that call member coroutines with by-value parameters, so the
// arguments live in the coroutine and outlast the lambda.
QCoro::Task<void> TeamExitLog::queued(std::function<QCoro::Task<void>()> job)
{
    const quint64 asked = generation_;
    return jobs_->runChecked([this, asked, job]() -> QCoro::Task<void> {
        // Work asked for before a detach belongs to the account that was signed out.
        if (asked != generation_)
            return exitLogSkipped();
        return job();
    });
}

QCoro::Task<void> TeamExitLog::bind(QString accountId, std::shared_ptr<TeamExitStore> store)
{
    ++bindCount_;
    return queued([this, accountId, store] { return bindJob(accountId, store); });
}

QCoro::Task<bool> TeamExitLog::noteEnded(QList<TeamExitNotice> notices, bool confirmed)
{
    // The queue carries tasks without a result, so the answer comes back through this shared flag.
    // It stays false when the job is skipped after a detach or its notices are parked for the
    // bind.
    auto added = std::make_shared<bool>(false);
    std::function<QCoro::Task<void>()> job = [this, notices, confirmed, added] {
        return noteEndedJob(notices, confirmed, added);
    };
    co_await queued(std::move(job));
    co_return *added;
}

QCoro::Task<void> TeamExitLog::noteActivity(TeamHistoryEntry entry)
{
    return queued([this, entry] { return noteActivityJob(entry); });
}

QCoro::Task<bool> TeamExitLog::retire(TeamExitNotice notice)
{
    auto added = std::make_shared<bool>(false);
    std::function<QCoro::Task<void>()> job = [this, notice, added] { return retireJob(notice, added); };
    co_await queued(std::move(job));
    co_return *added;
}

QCoro::Task<void> TeamExitLog::reopen(QString teamId)
{
    return queued([this, teamId] { return reopenJob(teamId); });
}

QCoro::Task<void> TeamExitLog::markHistorySeen()
{
    return queued([this] { return markSeenJob(); });
}

QCoro::Task<bool> TeamExitLog::dismissHistory(TeamExitKind kind, QString teamId)
{
    auto removed = std::make_shared<bool>(false);
    std::function<QCoro::Task<void>()> job = [this, kind, teamId, removed] { return dismissJob(kind, teamId, removed); };
    co_await queued(std::move(job));
    co_return *removed;
}

void TeamExitLog::detach()
{
    // Jobs still waiting compare against the new value and do nothing; a bindJob in mid-load stops
    // at its next stale check. Clearing loaded_ also keeps persist from saving the emptied state
    // over the stored ledger.
    ++generation_;
    bound_ = false;
    accountId_.reset();
    loaded_ = false;
    retired_.clear();
    history_.clear();
    pendingNames_.clear();
    seenMark_.reset();
    // Nothing that arrived for the signed-out account may land in the next one's ledger.
    queuedReconciles_.clear();
    queuedNotices_.clear();
    queuedActivity_.clear();
    Q_EMIT changed();
}

QList<TeamHistoryEntry> TeamExitLog::history() const
{
    QList<TeamHistoryEntry> sorted = history_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TeamHistoryEntry &a, const TeamHistoryEntry &b) { return a.time > b.time; });
    return sorted;
}

bool TeamExitLog::blocks(const QString &teamId) const
{
    const QString id = exitLogCanonical(teamId);
    return !id.isEmpty() && retired_.contains(id);
}

bool TeamExitLog::blocksRow(const ConversationSummary &row, const QString &selfAccountId) const
{
    return teamRowRetired(row, [this](const QString &id) { return blocks(id); }, selfAccountId);
}

int TeamExitLog::unreadHistoryCount() const
{
    if (!seenMark_)
        return int(history_.size());
    const qint64 mark = *seenMark_;
    return int(std::count_if(history_.cbegin(), history_.cend(),
                             [mark](const TeamHistoryEntry &entry) { return exitLogFloorMillis(entry.time) > mark; }));
}

void TeamExitLog::loadLedger(const std::optional<QString> &text, std::optional<qint64> keptSeen, bool *rewrite)
{
    // Decoding may throw, so it comes before the members are touched.
    const TeamExitLedger ledger = decodeTeamExitLedger(text);
    retired_ = ledger.retired;
    pendingNames_ = ledger.pendingNames;
    history_ = capTeamHistory(ledger.history);
    std::optional<qint64> seen = ledger.seenMark;
    // The later mark wins. With 1000 stored and 2000 kept from memory, seen becomes 2000 and a
    // rewrite is asked for; so it is when 130 lines were read and 100 kept.
    if (keptSeen && (!seen || *keptSeen > *seen))
        seen = keptSeen;
    seenMark_ = seen;
    loaded_ = true;
    *rewrite = seen != ledger.seenMark || history_.size() != ledger.history.size();
}

QCoro::Task<void> TeamExitLog::bindJob(QString accountId, std::shared_ptr<TeamExitStore> store)
{
    // The object may be destroyed while this coroutine is suspended, so each return from a wait
    // checks stale() before touching a member.
    QPointer<TeamExitLog> self(this);
    const quint64 generation = generation_;
    // A detach while the store was read or written: the account is gone, nothing is applied.
    const auto stale = [&self, generation] { return !self || self->generation_ != generation; };
    const QString trimmed = accountId.trimmed();
    const std::optional<QString> account = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    const bool sameAccount = bound_ && accountId_ == account;
    // Binding the same account again does nothing unless it brings a store. A different account
    // without a store goes on using the present one.
    if (sameAccount && !store)
        co_return;
    const std::optional<qint64> keptSeen = sameAccount ? seenMark_ : std::nullopt;
    if (store)
        store_ = store;
    accountId_ = account;

    auto current = store_;
    bool rewrite = false;
    try {
        const std::optional<QString> text = co_await current->load(account.value_or(QString()));
        if (stale())
            co_return;
        loadLedger(text, keptSeen, &rewrite);
    } catch (const std::exception &failure) {
        if (stale())
            co_return;
        debugLog(QStringLiteral("team exit load failed: ") + failureText(failure));
        // The bind still completes, on an empty ledger; loaded_ stays false, so changes live in
        // memory and persist leaves the stored text alone.
        retired_.clear();
        history_.clear();
        pendingNames_.clear();
        seenMark_.reset();
        loaded_ = false;
    }
    if (rewrite) {
        co_await persist();
        if (stale())
            co_return;
    }
    bound_ = true;

    const QList<TeamHistoryEntry> activity = std::exchange(queuedActivity_, {});
    for (const TeamHistoryEntry &entry : activity) {
        co_await appendActivity(entry);
        if (stale())
            co_return;
    }

    // Reconciles come before queued retirements: a retirement applied first would mark the team
    // retired without a pending name, and absorbReconcile would then return nothing for it, so no
    // notice would be sent.
    const QList<PendingReconcile> reconciles = std::exchange(queuedReconciles_, {});
    const QList<TeamExitNotice> notices = std::exchange(queuedNotices_, {});
    bool anyChange = false;
    QList<TeamExitNotice> toEmit;
    for (const PendingReconcile &pending : reconciles) {
        const Absorbed absorbed = absorbReconcile(pending.notice, pending.confirmed);
        anyChange = anyChange || absorbed.changed;
        if (absorbed.toEmit)
            toEmit.append(*absorbed.toEmit);
    }
    // applyNotice stands left of the || so that it runs even when a change is already known.
    for (const TeamExitNotice &notice : notices)
        anyChange = applyNotice(notice).changed || anyChange;
    if (anyChange) {
        co_await persist();
        if (stale())
            co_return;
    }
    Q_EMIT changed();
    emitNotices(toEmit);
}

QCoro::Task<void> TeamExitLog::retireJob(TeamExitNotice notice, std::shared_ptr<bool> added)
{
    if (exitLogCanonical(notice.teamId).isEmpty())
        co_return;
    if (!bound_) {
        exitLogQueue(queuedNotices_, std::move(notice));
        co_return;
    }
    const Applied applied = applyNotice(notice);
    if (!applied.changed)
        co_return;
    *added = applied.added;
    // The list hides the row at once; the store follows.
    Q_EMIT changed();
    co_await persist();
}

QCoro::Task<void> TeamExitLog::reopenJob(QString teamId)
{
    const QString id = exitLogCanonical(teamId);
    if (id.isEmpty())
        co_return;
    // A leave still waiting for the bind is undone as well: the user is back in the team.
    queuedNotices_.removeIf([&id](const TeamExitNotice &notice) { return exitLogCanonical(notice.teamId) == id; });
    const bool wasRetired = retired_.remove(id);
    const bool hadPending = pendingNames_.remove(id) > 0;
    if (!(wasRetired || hadPending) || !bound_)
        co_return;
    Q_EMIT changed();
    co_await persist();
}

QCoro::Task<void> TeamExitLog::markSeenJob()
{
    if (!bound_)
        co_return;
    // The newest entry counts too, since its time may lie ahead of the clock: at clock 5000 with
    // an entry at 7000 the mark becomes 7000, and that entry is no longer unread. The mark never
    // moves back here.
    qint64 mark = exitLogFloorMillis(clock_.nowMicros());
    for (const TeamHistoryEntry &entry : std::as_const(history_))
        mark = std::max(mark, exitLogFloorMillis(entry.time));
    if (seenMark_ && *seenMark_ >= mark)
        co_return;
    seenMark_ = mark;
    Q_EMIT changed();
    co_await persist();
}

QCoro::Task<void> TeamExitLog::dismissJob(TeamExitKind kind, QString teamId, std::shared_ptr<bool> removed)
{
    const QString id = exitLogCanonical(teamId);
    if (id.isEmpty())
        co_return;
    const qsizetype gone = history_.removeIf(
        [&id, kind](const TeamHistoryEntry &entry) { return entry.teamId == id && entry.kind == kind; });
    if (gone == 0)
        co_return;
    *removed = true;
    Q_EMIT changed();
    co_await persist();
}

QCoro::Task<void> TeamExitLog::noteEndedJob(QList<TeamExitNotice> notices, bool confirmed, std::shared_ptr<bool> added)
{
    if (!bound_) {
        for (const TeamExitNotice &notice : notices) {
            if (!exitLogCanonical(notice.teamId).isEmpty())
                exitLogQueue(queuedReconciles_, PendingReconcile{notice, confirmed});
        }
        co_return;
    }
    bool anyChange = false;
    QList<TeamExitNotice> toEmit;
    for (const TeamExitNotice &notice : notices) {
        const Absorbed absorbed = absorbReconcile(notice, confirmed);
        anyChange = anyChange || absorbed.changed;
        *added = *added || absorbed.added;
        if (absorbed.toEmit)
            toEmit.append(*absorbed.toEmit);
    }
    if (!anyChange) {
        *added = false;
        co_return;
    }
    // One save covers the whole batch, and the ledger is saved before changed goes out; retireJob
    // does these in the opposite order.
    co_await persist();
    Q_EMIT changed();
    emitNotices(toEmit);
}

QCoro::Task<void> TeamExitLog::noteActivityJob(TeamHistoryEntry entry)
{
    if (!bound_) {
        exitLogQueue(queuedActivity_, std::move(entry));
        co_return;
    }
    co_await appendActivity(entry);
}

QCoro::Task<void> TeamExitLog::appendActivity(TeamHistoryEntry entry)
{
    if (entry.kind != TeamExitKind::Joined && entry.kind != TeamExitKind::Transferred
        && entry.kind != TeamExitKind::Manager)
        co_return;
    const QString id = exitLogCanonical(entry.teamId);
    if (id.isEmpty())
        co_return;
    const bool duplicate = std::any_of(history_.cbegin(), history_.cend(), [&](const TeamHistoryEntry &held) {
        // A gap of 4.9 s gives 4 and is a repeat, one of 5.0 s gives 5 and is not; the sign does
        // not matter, so events may arrive out of order.
        const qint64 seconds = (held.time - entry.time) / 1'000'000; // whole seconds, toward zero
        return held.teamId == id && held.kind == entry.kind && std::abs(seconds) < 5;
    });
    if (duplicate)
        co_return;
    history_.append(TeamHistoryEntry{id, entry.kind, team_exit::historyName(entry.name, id), entry.time});
    history_ = capTeamHistory(history_);
    co_await persist();
    Q_EMIT changed();
}

// Hides the team and, for an exit kind, sees to its history line. The first flag of the result
// says that a line was added, the second that something needs saving.
TeamExitLog::Applied TeamExitLog::applyNotice(const TeamExitNotice &notice)
{
    const QString id = exitLogCanonical(notice.teamId);
    if (id.isEmpty())
        return {};
    const bool wasRetired = retired_.contains(id);
    retired_.insert(id);
    const bool hadPending = pendingNames_.remove(id) > 0;
    const bool changedHere = !wasRetired || hadPending;
    if (!exitLogIsExit(notice.kind))
        return {false, changedHere};

    // A specific reason replaces a vague one: if a retired team has an Ended line at time 100 and
    // a Kicked notice comes at 160, that line becomes Kicked, still at 100, and does not count as
    // added.
    if (wasRetired && notice.kind != TeamExitKind::Ended) {
        for (qsizetype i = history_.size() - 1; i >= 0; --i) {
            TeamHistoryEntry &held = history_[i];
            if (held.teamId != id || held.kind != TeamExitKind::Ended)
                continue;
            const QString name = notice.name.trimmed().isEmpty() ? held.name : notice.name;
            held = TeamHistoryEntry{id, notice.kind, team_exit::historyName(name, id), held.time};
            return {false, true};
        }
    }
    const bool present = std::any_of(history_.cbegin(), history_.cend(), [&](const TeamHistoryEntry &held) {
        return held.teamId == id && held.kind == notice.kind;
    });
    if (present)
        return {false, changedHere};
    history_.append(TeamHistoryEntry{id, notice.kind, team_exit::historyName(notice.name, id), notice.at});
    history_ = capTeamHistory(history_);
    return {true, true};
}

// Takes in one reconcile result. A team not yet hidden is hidden and its notice returned; an
// unconfirmed Ended writes no line and leaves the name in pendingNames_. Later calls settle that:
// another unconfirmed Ended changes nothing, Left drops the pending name, and other results go to
// applyNotice, under the pending name when the notice has none.
TeamExitLog::Absorbed TeamExitLog::absorbReconcile(const TeamExitNotice &notice, bool confirmed)
{
    const QString id = exitLogCanonical(notice.teamId);
    if (id.isEmpty())
        return {};
    const QString name = !notice.name.trimmed().isEmpty() ? notice.name : pendingNames_.value(id);
    const TeamExitNotice n{id, notice.kind, name, notice.at};
    const bool unconfirmedEnd = notice.kind == TeamExitKind::Ended && !confirmed;
    if (!retired_.contains(id)) {
        if (!unconfirmedEnd) {
            const Applied applied = applyNotice(n);
            return {applied.added, applied.changed, applied.changed ? std::optional<TeamExitNotice>(n) : std::nullopt};
        }
        // Hidden at once, but no history line until a confirmed or conclusive result.
        retired_.insert(id);
        pendingNames_.insert(id, team_exit::historyName(name, id));
        return {false, true, n};
    }
    if (!pendingNames_.contains(id) || unconfirmedEnd)
        return {};
    if (notice.kind == TeamExitKind::Left) {
        pendingNames_.remove(id);
        return {false, true, std::nullopt};
    }
    // applyNotice takes the name out of pendingNames_, so changed is true even when no line is
    // added. No notice is returned, since one was given when the team was hidden.
    const Applied applied = applyNotice(n);
    return {applied.added, true, std::nullopt};
}

// Writes nothing while the stored ledger could not be read, so that it survives for a
// later bind that reads it.
QCoro::Task<void> TeamExitLog::persist()
{
    if (!loaded_)
        co_return;
    TeamExitLedger ledger;
    ledger.retired = retired_;
    ledger.history = history_;
    ledger.seenMark = seenMark_;
    ledger.pendingNames = pendingNames_;
    // The local pointer keeps the store alive until the save ends, whatever happens to store_.
    auto store = store_;
    try {
        co_await store->save(accountId_.value_or(QString()), encodeTeamExitLedger(ledger));
    } catch (const std::exception &failure) {
        // A failed save is not passed on: the members keep the change, and the next save writes
        // the full state again.
        debugLog(QStringLiteral("team exit save failed: ") + failureText(failure));
    }
}

void TeamExitLog::emitNotices(const QList<TeamExitNotice> &notices)
{
    if (notices.isEmpty())
        return;
    TeamExitHub *hub = &TeamExitHub::instance();
    // Posted to the hub's event loop, so listeners run after this call has returned and cannot
    // interrupt the job halfway. The list is copied into the posted call.
    QMetaObject::invokeMethod(
        hub,
        [hub, notices] {
            for (const TeamExitNotice &notice : notices)
                hub->add(notice);
        },
        Qt::QueuedConnection);
}

} // namespace orvane

#include "moc_team_exit_log.cpp"
