/*
 * Works off owed conversation deletes through coroutines that share one State. Flush, enqueue,
 * markCoreDone and forget each pass a shared_ptr to it into a static coroutine, so a suspended
 * call keeps the State alive after the queue object is gone and learns of disposal from a flag. A
 * flush runs from runFlush through walk into settleEntry, which probes the cloud, deletes there,
 * then hides on the product server, saving progress in between. A step failure that does not mean
 * "already gone" goes to hold and ends the pass. Other calls may change the list at any
 * suspension, so entries are looked up again after each wait.
 */
#include "im/housekeeping/conv_cloud_delete_queue.h"

#include "core/async/deadline.h"
#include "core/async/one_shot.h"
#include "core/transport/errors.h"
#include "core/transport/network_link.h"
#include "core/base/time_source.h"
#include "im/housekeeping/conv_cloud_delete_failure.h"
#include "im/housekeeping/conv_cloud_delete_store.h"
#include "im/session/nim_conversation_ids.h"

#include <QStringList>

namespace orvane {

// Named rather than anonymous: coroutine frames of exported functions hold these.
namespace conv_cloud_delete_detail {

// The by-value action lives in this coroutine's frame, so a closure's captures stay alive while
// its task runs. A missing action throws inside the coroutine and so fails the step like a task
// that threw.
QCoro::Task<void> runAction(std::function<QCoro::Task<void>(QString)> action, QString nimId)
{
    if (!action)
        throw StateError(QStringLiteral("cloud-delete action missing"));
    co_await action(nimId);
}

// A task cannot carry an exception_ptr as its value.
struct StepOutcome
{
    std::exception_ptr failure; // a time-out included; none when the step succeeded
};

// One step of a flush within the step limit.
QCoro::Task<StepOutcome> runBoundedStep(std::function<QCoro::Task<void>(QString)> action, QString nimId,
                                        std::chrono::milliseconds limit, QString what, TimerSource *timers)
{
    StepOutcome outcome;
    try {
        co_await withTimeout(runAction(std::move(action), nimId), limit, what, *timers);
    } catch (...) {
        // Kept as a value because the caller must await hold() on failure, and C++ does not allow
        // co_await inside a catch handler.
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

QCoro::Task<std::optional<CloudConversationSnapshot>> runProbe(
    std::function<QCoro::Task<std::optional<CloudConversationSnapshot>>(QString)> probe, QString nimId)
{
    // A missing probe has to fail: an empty result would mean "absent from the cloud", and
    // settleEntry would set cloudDone without any delete.
    if (!probe)
        throw StateError(QStringLiteral("cloud-delete probe missing"));
    co_return co_await probe(nimId);
}

} // namespace conv_cloud_delete_detail

// Owned jointly by the queue and its running coroutines. Nothing is locked, so the code between
// two co_awaits relies on all calls coming from one thread.
struct ConvCloudDeleteQueue::State
{
    // The clock and timers in here are raw pointers, so they must outlive a running flush, not
    // just the queue object.
    ConvCloudDeleteQueueDeps deps;
    QList<PendingCloudDelete> entries; // the stored list, once loaded
    bool loaded = false;
    std::optional<OneShot> loading; // the first load, which later callers wait for
    // Counts held passes since an entry last finished on both sides. Like nextAttempt it is not
    // stored, so a restart begins without back-off.
    int failures = 0;
    std::optional<Instant> nextAttempt;
    bool busy = false;
    bool disposed = false;

    Instant now() const { return (deps.clock ? *deps.clock : systemClock()).nowMicros(); }
    TimerSource &timers() const { return deps.timers ? *deps.timers : systemTimers(); }

    void note(const QString &line) const
    {
        if (deps.debug)
            deps.debug(line);
    }

    // The pointer is good only until the list changes or the coroutine suspends; look the id up
    // again after either.
    PendingCloudDelete *find(const QString &nimId)
    {
        for (PendingCloudDelete &entry : entries) {
            if (entry.nimId == nimId)
                return &entry;
        }
        return nullptr;
    }

    void remove(const QString &nimId)
    {
        entries.removeIf([&nimId](const PendingCloudDelete &entry) { return entry.nimId == nimId; });
    }

    // An entry may only be worked off by the account that queued it: the owner is the first
    // part of its IM id, and another account may have a conversation with the same peer.
    bool ownedBySignedIn(const QString &nimId) const
    {
        // With "u1" signed in, "u1|1|u2" may be worked off and "u2|1|u1" may not. No account, or
        // an id that does not parse, counts as not owned.
        const std::optional<QString> account = deps.signedInAccount ? deps.signedInAccount() : std::nullopt;
        if (!account || account->trimmed().isEmpty())
            return false;
        const auto parsed = parseNimConversationId(nimId);
        return parsed && parsed->first.trimmed() == account->trimmed();
    }

    void dropExpired(Instant now)
    {
        entries = dropExpiredCloudDeletes(entries, now,
                                          [this](const QString &id) { note(QStringLiteral("drop expired nim=") + id); });
    }
};

ConvCloudDeleteQueue::ConvCloudDeleteQueue(ConvCloudDeleteQueueDeps deps) : state_(std::make_shared<State>())
{
    state_->deps = std::move(deps);
}

ConvCloudDeleteQueue::~ConvCloudDeleteQueue() { dispose(); }

QCoro::Task<void> ConvCloudDeleteQueue::flush(bool bypassBackoff) { return runFlush(state_, bypassBackoff); }

QCoro::Task<void> ConvCloudDeleteQueue::enqueue(QString nimId, bool cloudDone)
{
    return runEnqueue(state_, std::move(nimId), cloudDone);
}

QCoro::Task<void> ConvCloudDeleteQueue::markCoreDone(QString nimId) { return runMarkCoreDone(state_, std::move(nimId)); }

QCoro::Task<void> ConvCloudDeleteQueue::forget(QString nimId) { return runForget(state_, std::move(nimId)); }

// Cancels nothing: a running step goes on until its wait ends, and the coroutine then sees the
// flag and stops. From here on save() writes nothing.
void ConvCloudDeleteQueue::dispose() { state_->disposed = true; }

bool ConvCloudDeleteQueue::disposed() const { return state_->disposed; }

int ConvCloudDeleteQueue::failureCount() const { return state_->failures; }

std::optional<Instant> ConvCloudDeleteQueue::nextAttemptAt() const { return state_->nextAttempt; }

QCoro::Task<void> ConvCloudDeleteQueue::ensureLoaded(std::shared_ptr<State> state)
{
    if (state->loaded)
        co_return;
    if (std::optional<OneShot> pending = state->loading) {
        co_await pending->wait();
        co_return;
    }
    OneShot pending(OneShot::Resume::Inline); // the waiters go on as the load's continuation
    state->loading = pending;
    QList<PendingCloudDelete> loaded;
    try {
        if (state->deps.store)
            loaded = co_await state->deps.store->load();
    } catch (...) {
        // A store that cannot be read is an empty queue.
    }
    // The list and both flags must be final before settle(), since the waiters resume inside that
    // call and go straight on to use the entries.
    state->entries = loaded;
    state->loaded = true;
    state->loading.reset();
    pending.settle();
}

QCoro::Task<void> ConvCloudDeleteQueue::save(std::shared_ptr<State> state)
{
    if (state->disposed || !state->deps.store)
        co_return;
    try {
        co_await state->deps.store->save(QList<PendingCloudDelete>(state->entries));
    } catch (...) {
        // Dropped: the store logs its own write failures.
    }
}

QCoro::Task<void> ConvCloudDeleteQueue::runEnqueue(std::shared_ptr<State> state, QString nimId, bool cloudDone)
{
    const QString id = nimId.trimmed();
    if (id.isEmpty() || state->disposed)
        co_return;
    try {
        co_await ensureLoaded(state);
        if (state->disposed)
            co_return;
        const Instant now = state->now();
        state->dropExpired(now);
        // A new entry still owes the product-server hide; passing cloudDone as true only spares it
        // the cloud delete.
        if (!state->find(id))
            state->entries.append(PendingCloudDelete{id, now, cloudDone, false});
        state->entries = trimCloudDeleteQueue(state->entries);
        co_await save(state);
    } catch (...) {
    }
}

QCoro::Task<void> ConvCloudDeleteQueue::runMarkCoreDone(std::shared_ptr<State> state, QString nimId)
{
    const QString id = nimId.trimmed();
    if (id.isEmpty() || state->disposed)
        co_return;
    try {
        co_await ensureLoaded(state);
        PendingCloudDelete *entry = state->disposed ? nullptr : state->find(id);
        if (!entry)
            co_return;
        // With the cloud side done too, nothing is owed and the entry goes. Otherwise it stays,
        // and a later flush skips only the hide.
        if (entry->cloudDone)
            state->entries.removeAt(int(entry - state->entries.data()));
        else
            entry->coreDone = true;
        co_await save(state);
    } catch (...) {
    }
}

QCoro::Task<void> ConvCloudDeleteQueue::runForget(std::shared_ptr<State> state, QString nimId)
{
    const QString id = nimId.trimmed();
    if (id.isEmpty() || state->disposed)
        co_return;
    try {
        co_await ensureLoaded(state);
        if (state->disposed)
            co_return;
        state->remove(id);
        co_await save(state);
    } catch (...) {
    }
}

QCoro::Task<void> ConvCloudDeleteQueue::runFlush(std::shared_ptr<State> state, bool bypassBackoff)
{
    // There is no suspension between this check and setting busy, so two flushes cannot both get
    // through. The catch below makes sure busy is cleared again after a failure.
    if (state->busy || state->disposed)
        co_return;
    state->busy = true;
    try {
        co_await walk(state, bypassBackoff);
    } catch (...) {
        // An unexpected failure only ends the pass.
    }
    state->busy = false;
}

QCoro::Task<void> ConvCloudDeleteQueue::walk(std::shared_ptr<State> state, bool bypassBackoff)
{
    // Taken once, before any waiting: the same instant decides the back-off and the expiry, and is
    // the base for the next attempt.
    const Instant start = state->now();
    if (!bypassBackoff && state->nextAttempt && start < *state->nextAttempt)
        co_return;
    co_await ensureLoaded(state);
    if (state->disposed)
        co_return;
    const qsizetype before = state->entries.size();
    state->dropExpired(start);
    if (state->entries.size() != before)
        co_await save(state);

    // Walked by id: entries queued during the pass wait for the next one, and entries
    // forgotten or changed meanwhile are seen as they stand now.
    QStringList ids;
    for (const PendingCloudDelete &entry : state->entries)
        ids.append(entry.nimId);
    for (const QString &id : ids) {
        if (state->disposed)
            co_return;
        if (!state->find(id) || !state->ownedBySignedIn(id))
            continue;
        if (!co_await settleEntry(state, id, start))
            co_return;
    }
}

// Takes one entry through probe, cloud delete and product-server hide, each with its own limit: at
// the default 3000 ms the three can take about 9 seconds, saves not counted. Finished steps are
// flagged and saved, so a later pass resumes at the first open one. True also covers entries that
// were dropped, forgotten or left waiting.
QCoro::Task<bool> ConvCloudDeleteQueue::settleEntry(std::shared_ptr<State> state, QString id, Instant flushStart)
{
    using conv_cloud_delete_detail::runBoundedStep;
    using conv_cloud_delete_detail::StepOutcome;
    using conv_cloud_delete_detail::runProbe;
    const auto limit = state->deps.stepLimit;

    std::optional<CloudConversationSnapshot> snapshot;
    std::exception_ptr failure;
    try {
        snapshot = co_await withTimeout(runProbe(state->deps.probe, id), limit, QStringLiteral("cloud-delete probe"),
                                        state->timers());
    } catch (...) {
        failure = std::current_exception();
    }
    if (state->disposed)
        co_return false;
    if (failure) {
        co_await hold(state, flushStart, failure);
        co_return false;
    }
    PendingCloudDelete *entry = state->find(id);
    if (!entry)
        co_return true;
    // No snapshot means the cloud has nothing left to delete. A last message at exactly the queue
    // time does not count as reuse, and an unknown message time lets the delete go ahead.
    if (!snapshot) {
        if (!entry->cloudDone) {
            entry->cloudDone = true;
            co_await save(state);
        }
    } else if (snapshot->lastMessageAt && *snapshot->lastMessageAt > entry->enqueuedAt) {
        // Used again after the delete was asked for: the user wants it back.
        state->remove(id);
        co_await save(state);
        state->note(QStringLiteral("drop reused nim=") + id);
        co_return true;
    }

    entry = state->find(id);
    if (entry && !entry->cloudDone) {
        // Asked again because the account may have changed during the probe or a save. The entry
        // then stays queued and the pass moves on.
        if (!state->ownedBySignedIn(id))
            co_return true;
        const StepOutcome deleted = co_await runBoundedStep(state->deps.cloudDelete, id, limit,
                                                            QStringLiteral("cloud-delete delete"), &state->timers());
        failure = deleted.failure;
        if (state->disposed)
            co_return false;
        // A failure that says the conversation is absent is as good as a delete, so it falls
        // through to setting cloudDone.
        if (failure && !cloudDeleteIsAbsent(failure)) {
            co_await hold(state, flushStart, failure);
            co_return false;
        }
        if (PendingCloudDelete *now = state->find(id)) {
            now->cloudDone = true;
            co_await save(state);
        }
    }

    entry = state->find(id);
    if (entry && !entry->coreDone) {
        // The cloud delete may have taken seconds, so the owner is checked once more before the
        // hide uses the current account.
        if (!state->ownedBySignedIn(id))
            co_return true;
        const StepOutcome hidden = co_await runBoundedStep(state->deps.coreHide, id, limit,
                                                           QStringLiteral("cloud-delete core hide"), &state->timers());
        failure = hidden.failure;
        if (state->disposed)
            co_return false;
        if (failure && !coreHideAlreadyDone(failure)) {
            co_await hold(state, flushStart, failure);
            co_return false;
        }
        if (PendingCloudDelete *now = state->find(id)) {
            if (!failure)
                now->cloudDone = true;
            now->coreDone = true;
            co_await save(state);
        }
    }

    if (state->disposed)
        co_return false;
    entry = state->find(id);
    if (!entry)
        co_return true; // forgotten meanwhile
    // The id may have been forgotten and queued afresh during a wait; such an entry still has open
    // steps and stays for a later pass.
    if (!entry->cloudDone || !entry->coreDone)
        co_return true;
    state->remove(id);
    co_await save(state);
    // The only place that ends the back-off: dropping a reused entry or skipping another account's
    // leaves it as it is.
    state->failures = 0;
    state->nextAttempt.reset();
    co_return true;
}

// Counts the failure and sets the next attempt from the start of the flush, not from the moment of
// failure. A first failure waits 1 minute, so a flush begun at 0 s that fails at 9 s may run again
// at 60 s; a third failure in a row waits 4 minutes.
QCoro::Task<void> ConvCloudDeleteQueue::hold(std::shared_ptr<State> state, Instant flushStart,
                                             std::exception_ptr failure)
{
    state->failures += 1;
    const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(convCloudDeleteBackoff(state->failures));
    state->nextAttempt = flushStart + Instant(wait.count());
    co_await save(state);
    state->note(QStringLiteral("flush held code=") + cloudFailureCode(failure));
}

namespace {

std::weak_ptr<ConvCloudDeleteQueue> &convCloudDeleteActiveSlot()
{
    static std::weak_ptr<ConvCloudDeleteQueue> slot;
    return slot;
}

} // namespace

std::shared_ptr<ConvCloudDeleteQueue> activeConvCloudDeleteQueue() { return convCloudDeleteActiveSlot().lock(); }

void publishConvCloudDeleteQueue(const std::shared_ptr<ConvCloudDeleteQueue> &queue)
{
    convCloudDeleteActiveSlot() = queue;
}

// When a new queue is published before the old one withdraws, the slot already points at the new
// one and is left alone. An expired reference is cleared too.
void withdrawConvCloudDeleteQueue(const ConvCloudDeleteQueue *queue)
{
    auto &slot = convCloudDeleteActiveSlot();
    const auto current = slot.lock();
    if (!current || current.get() == queue)
        slot.reset();
}

QCoro::Task<void> flushConvCloudDeletesOnResume(bool offlineMode)
{
    if (offlineMode || networkLink().sendHeld())
        co_return;
    // The local shared_ptr keeps the queue from being destroyed, and so disposed, while this flush
    // runs.
    if (auto queue = activeConvCloudDeleteQueue())
        co_await queue->flush(true);
}

} // namespace orvane
