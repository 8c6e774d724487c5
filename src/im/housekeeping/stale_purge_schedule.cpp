/*
 * Decides when the purge of a stale team conversation may be tried again and remembers the outcome
 * per account. ensureAccount binds an account and merges its stored slots into memory; after that
 * allow is asked before a purge, and fail, absent or succeed records how it went. Slots hold the
 * retry state and are saved through touch. Marks hold conversation and team ids for
 * matchesConversation; they are not stored but rebuilt from the slots on binding. Two chains keep
 * binds and saves each in order, and saved waits for the latter.
 */
#include "im/housekeeping/stale_purge_schedule.h"

#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "im/read/nim_conversation_mapping.h"
#include "im/stores/stale_purge_store.h"
#include "im/teams/team_stale_controller.h"
#include "platform/store_write_chain.h"

#include <algorithm>
#include <utility>

namespace orvane {
namespace {

QString purgeTeamOf(const QString &nimId) { return canonicalTeamId(nimId).value_or(QString()); }

} // namespace

StaleTeamPurgeSchedule::StaleTeamPurgeSchedule(StaleTeamPurgeSettings settings, StoreFactory makeStore)
    : settings_(settings),
      makeStore_(makeStore ? std::move(makeStore) : StoreFactory(&purgeStoreForRuntime)),
      binds_(std::make_unique<StoreWriteChain>(QStringLiteral("stale-purge bind"))),
      saves_(std::make_unique<StoreWriteChain>(QStringLiteral("stale-purge")))
{
}

StaleTeamPurgeSchedule::~StaleTeamPurgeSchedule() = default;

QCoro::Task<void> StaleTeamPurgeSchedule::ensureAccount(QString accountId)
{
    // Binds run one after another, so a second account's load cannot mix with one still under way.
    return binds_->run([this, accountId] { return bind(accountId); });
}

QCoro::Task<void> StaleTeamPurgeSchedule::bind(QString accountId)
{
    const QString trimmed = accountId.trimmed();
    const std::optional<QString> account = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    if (!store_)
        store_ = makeStore_();
    // An empty account id is bound as no value, so account_ alone could not tell that binding from
    // none at all; bound_ does.
    if (bound_ && account_ == account)
        co_return;
    const bool switching = bound_;
    account_ = account;
    // Another account's slots and marks never carry over, even when this load fails.
    if (switching)
        clearMemory();
    // Until the stored slots are merged in, memory holds only part of the account's slots:
    // a save now would write that part over the stored text.
    merging_ = true;
    try {
        auto store = store_;
        const std::optional<QString> text = co_await store->load(account.value_or(QString()));
        const QMap<QString, StalePurgeRecord> stored = decodeStalePurgeSlots(text);
        // Slots recorded before the first bind or during the load are newer than the text, so a
        // stored slot only fills a gap: 1 attempt in memory stays 1 even if 3 are stored.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            if (!slots_.contains(it.key()))
                slots_.insert(it.key(), it.value()); // a slot recorded in this process wins
        }
        for (auto it = slots_.cbegin(); it != slots_.cend(); ++it) {
            const QString id = it.key().trimmed();
            if (id.isEmpty())
                continue;
            marks_.insert(id);
            if (const QString team = purgeTeamOf(id); !team.isEmpty())
                teamMarks_.insert(team);
        }
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("stale purge load failed: ") + failureText(failure));
        // From here on loads and saves go to this replacement, so the text that could not be
        // loaded is not overwritten through the old store.
        store_ = std::make_shared<MemoryStaleTeamPurgeStore>();
    }
    merging_ = false;
    bound_ = true;
    // Both flags must be set first, or touch() would return without queuing the save. The exchange
    // clears the request so that it is served once.
    if (std::exchange(touchedWhileMerging_, false))
        touch();
}

void StaleTeamPurgeSchedule::clearMemory()
{
    slots_.clear();
    marks_.clear();
    teamMarks_.clear();
}

void StaleTeamPurgeSchedule::noteNim(const QString &nimId)
{
    const QString id = nimId.trimmed();
    if (id.isEmpty())
        return;
    marks_.insert(id);
    if (const QString team = purgeTeamOf(id); !team.isEmpty())
        teamMarks_.insert(team);
}

bool StaleTeamPurgeSchedule::allow(const QString &nimId) const
{
    const auto found = slots_.constFind(nimId.trimmed());
    if (found == slots_.cend())
        return true;
    // Has to come before the time check: a terminal slot's nextAt is the moment of its outcome,
    // which has already passed and would allow another purge.
    if (found->terminal)
        return false;
    return now() >= found->nextAt;
}

// Records one more failure and returns true when the limit is reached. With maxAttempts at 5, the
// first four failures schedule a retry and the fifth makes the slot terminal.
bool StaleTeamPurgeSchedule::fail(const QString &nimId)
{
    const QString id = nimId.trimmed();
    if (id.isEmpty())
        return false;
    const int attempts = slots_.value(id).attempts + 1;
    const Instant at = now();
    if (attempts >= settings_.maxAttempts) {
        slots_.insert(id, StalePurgeRecord{attempts, at, true, QStringLiteral("capped")});
        noteNim(id);
        touch();
        return true;
    }
    // With a first delay of 1000 ms, a factor of 2 and a longest delay of 3000 ms, the waits are
    // 1000, 2000, then 4000 cut to 3000. Stopping at the longest delay keeps the product from
    // growing on with the attempts.
    qint64 delayMs = settings_.firstDelay.count();
    for (int i = 1; i < attempts && delayMs < settings_.longestDelay.count(); ++i)
        delayMs *= settings_.delayFactor;
    delayMs = std::min<qint64>(delayMs, settings_.longestDelay.count());
    slots_.insert(id, StalePurgeRecord{attempts, at + delayMs * 1000, false, QStringLiteral("retry")});
    touch();
    return false;
}

void StaleTeamPurgeSchedule::absent(const QString &nimId)
{
    const QString id = nimId.trimmed();
    if (id.isEmpty())
        return;
    slots_.insert(id, StalePurgeRecord{settings_.maxAttempts, now(), true, QStringLiteral("191006")});
    noteNim(id);
    touch();
}

void StaleTeamPurgeSchedule::succeed(const QString &nimId)
{
    // Only the slot goes; marks set earlier stay, so matchesConversation still matches the
    // conversation and its team.
    if (slots_.remove(nimId.trimmed()) > 0)
        touch();
}

bool StaleTeamPurgeSchedule::hasOpenAttempt(const QString &nimId) const
{
    const auto found = slots_.constFind(nimId.trimmed());
    return found != slots_.cend() && !found->terminal;
}

bool StaleTeamPurgeSchedule::isTerminal(const QString &nimId) const
{
    const auto found = slots_.constFind(nimId.trimmed());
    return found != slots_.cend() && found->terminal;
}

// Drops the team's marks and slots. The id is only trimmed here, so it must already have the form
// canonicalTeamId gives, or nothing compares equal.
void StaleTeamPurgeSchedule::forgetTeam(const QString &teamId)
{
    const QString team = teamId.trimmed();
    if (team.isEmpty())
        return;
    teamMarks_.remove(team);
    for (auto it = marks_.begin(); it != marks_.end();) {
        if (purgeTeamOf(*it) == team)
            it = marks_.erase(it);
        else
            ++it;
    }
    bool removed = false;
    for (auto it = slots_.begin(); it != slots_.end();) {
        if (purgeTeamOf(it.key()) == team) {
            it = slots_.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    // Marks are not stored, so removing them alone needs no save.
    if (removed)
        touch();
}

bool StaleTeamPurgeSchedule::matchesConversation(const ConversationSummary &row, const QString &accountId) const
{
    if (!row.peer.isTeam())
        return false;
    const QString nimId = row.nimConversationId.value_or(QString()).trimmed();
    if (!nimId.isEmpty() && (marks_.contains(nimId) || slots_.contains(nimId)))
        return true;
    // A row without a conversation id, or with one not seen before, can still match through its
    // team.
    const QStringList candidates = teamIdCandidates(row, accountId.trimmed());
    return std::any_of(candidates.cbegin(), candidates.cend(),
                       [this](const QString &id) { return teamMarks_.contains(id); });
}

std::optional<StalePurgeRecord> StaleTeamPurgeSchedule::slot(const QString &nimId) const
{
    const auto found = slots_.constFind(nimId.trimmed());
    return found == slots_.cend() ? std::nullopt : std::optional<StalePurgeRecord>(*found);
}

QCoro::Task<void> StaleTeamPurgeSchedule::saved()
{
    // An empty job at the end of the chain: its turn comes only after the saves queued before it.
    return saves_->run([]() -> QCoro::Task<void> { co_return; });
}

// Each save writes the slots as they are now, for the account bound now; the chain keeps
// the saves in order, so the last one queued holds the latest state.
void StaleTeamPurgeSchedule::touch()
{
    if (!store_ || !bound_)
        return;
    if (merging_) {
        touchedWhileMerging_ = true;
        return;
    }
    // Store, account and text are captured now, so a save still waiting when the account changes
    // goes to the account it was made for.
    auto store = store_;
    const QString account = account_.value_or(QString());
    const QString text = encodeStalePurgeSlots(slots_);
    saves_->run([store, account, text] { return store->save(account, text); });
}

StaleTeamPurgeSchedule &staleTeamPurge()
{
    static StaleTeamPurgeSchedule schedule;
    return schedule;
}

bool staleNimSettled(const StaleTeamPurgeSchedule &schedule, const QString &nimId)
{
    const QString id = nimId.trimmed();
    if (id.isEmpty())
        return false;
    // The slot has the first word: terminal is settled, an open retry is not, even if the
    // controller lists the team. Only without a slot does the controller decide, and only once it
    // has loaded.
    if (schedule.isTerminal(id))
        return true;
    if (schedule.hasOpenAttempt(id))
        return false;
    const QString team = purgeTeamOf(id);
    if (team.isEmpty())
        return false;
    const StaleTeamConversationController *controller = activeStaleTeamController();
    return controller && controller->loaded() && controller->contains(team);
}

bool staleNimSettled(const QString &nimId) { return staleNimSettled(staleTeamPurge(), nimId); }

// Records the result of a local purge, then waits for the save. No failure counts as success
// whatever alreadyGone says. The schedule must outlive the wait, and log must be callable whenever
// there is a failure, since calling an empty std::function throws.
QCoro::Task<void> finishStaleLocalPurge(StaleTeamPurgeSchedule *schedule, bool alreadyGone,
                                        std::optional<QString> failure, std::function<void(QString)> log,
                                        QString nimId)
{
    const QString id = nimId.trimmed();
    if (!failure) {
        schedule->succeed(id);
    } else if (alreadyGone) {
        schedule->absent(id);
        log(QStringLiteral("清理已不存在的会话，按已删除处理: ") + id + QStringLiteral(" code=191006"));
    } else {
        const bool gaveUp = schedule->fail(id);
        log(QStringLiteral("清理已解散群会话失败: ") + *failure);
        if (gaveUp)
            log(QStringLiteral("清理已解散群会话已停止重试: ") + id);
    }
    co_await schedule->saved();
}

QCoro::Task<void> finishStaleLocalPurge(bool alreadyGone, std::optional<QString> failure,
                                        std::function<void(QString)> log, QString nimId)
{
    return finishStaleLocalPurge(&staleTeamPurge(), alreadyGone, std::move(failure), std::move(log), std::move(nimId));
}

} // namespace orvane
