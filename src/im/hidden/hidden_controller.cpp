/*
 * Keeps one account's hidden conversation keys in memory, in the store and, in cloud mode, on the
 * server. Hide, unhide, reconcile and mode requests pass through queued(), which stamps them with
 * the current generation_, and serial(), which runs them on chain_ and carries the answer back.
 * attach() and detach() reset the state at once and raise generation_, so jobs asked for earlier
 * stop at gone(). Hides and unhides change memory and store first and roll back if the push fails;
 * reconciles and mode switches ask the server first. The free functions at the end publish the
 * current controller and tie key changes to a second action.
 */
#include "im/hidden/hidden_controller.h"

#include "core/async/write_chain.h"
#include "core/transport/errors.h"
#include "im/hidden/hidden_records.h"
#include "im/hidden/hidden_store.h"

#include <QPointer>

namespace orvane {
namespace {

// A QPointer, so the slot reads null once the controller is deleted, even if nobody unregistered
// it.
QPointer<HiddenConversationController> &hiddenControllerSlot()
{
    static QPointer<HiddenConversationController> slot;
    return slot;
}

QCoro::Task<bool> answerFalse() { co_return false; }

// Takes both arguments by value, so that the callable and the shared answer live in this
// coroutine's frame until the job ends.
QCoro::Task<void> runInto(std::function<QCoro::Task<bool>()> job, std::shared_ptr<bool> answer)
{
    *answer = co_await job();
}

// The keys of `keys` that `other` lacks, in ascending order.
QStringList missingFrom(const QSet<QString> &keys, const QSet<QString> &other)
{
    QSet<QString> missing = keys;
    missing.subtract(other);
    return sortedHiddenKeys(missing);
}

QList<HiddenKeyChange> hideChanges(const QStringList &keys, Instant at)
{
    QList<HiddenKeyChange> changes;
    changes.reserve(keys.size());
    for (const QString &key : keys)
        changes.append(HiddenKeyChange{key, true, at});
    return changes;
}

} // namespace

// `store` and `records` must not be null, as the jobs call them directly. `clock` is kept by
// reference and must outlive the controller.
HiddenConversationController::HiddenConversationController(std::shared_ptr<HiddenConversationStore> store,
                                                           std::shared_ptr<HiddenRecordsClient> records,
                                                           const Clock &clock, QObject *parent)
    : QObject(parent),
      store_(std::move(store)),
      records_(std::move(records)),
      clock_(clock),
      chain_(std::make_unique<WriteChain>())
{
}

// A QPointer clears itself only in ~QObject, after this class's members are gone. Leaving the slot
// here keeps others from fetching a half-destroyed controller.
HiddenConversationController::~HiddenConversationController() { unregisterHiddenConversationController(this); }

QCoro::Task<bool> HiddenConversationController::serial(std::function<QCoro::Task<bool>()> job)
{
    // The chain's task carries no value, so the answer travels in a shared bool that stays false
    // unless the job writes it. After the wait only this bool is read, not the controller, which
    // may be gone by then.
    auto answer = std::make_shared<bool>(false);
    QCoro::Task<void> queued = chain_->run([job = std::move(job), answer] { return runInto(job, answer); });
    co_await std::move(queued);
    co_return *answer;
}

// Every job checks, before it runs and after each wait, that the account it was asked for is
// still the attached one; the queue outlives the controller, so a job also checks that.
QCoro::Task<bool> HiddenConversationController::queued(Job job)
{
    // generation_ is read when the request is made, not when its turn comes. A hide asked for at
    // generation 3 and reached after detach() raised it to 4 still carries 3 and is dropped.
    return serial([self = QPointer<HiddenConversationController>(this), generation = generation_, job] {
        return self ? job(*self, generation) : answerFalse();
    });
}

// Static and given a QPointer, so that it can be asked after the controller's deletion. The null
// test must come first, since the second test reads a member.
bool HiddenConversationController::gone(const QPointer<HiddenConversationController> &self, quint64 generation)
{
    return !self || generation != self->generation_;
}

// A QCoro task runs up to its first real wait when called, so the earlier account's state is
// dropped at the call itself, even if the caller does not await the task.
QCoro::Task<void> HiddenConversationController::attach(QString accountId, QString token)
{
    ++generation_;
    accountId_ = accountId;
    token_ = token;
    // The last live list belongs to the earlier binding. Kept, it would count as the first of the
    // two loads noteLiveKeys() needs, and one load could then unhide this account's keys.
    previousLiveKeys_.reset();
    pruning_ = false;
    // Nothing of the account before shows while this one's keys load.
    keys_.clear();
    mode_ = HiddenStorageMode::device;
    Q_EMIT changed();
    co_await queued([](HiddenConversationController &c, quint64 generation) { return c.attachJob(generation); });
}

// Runs outside the queue, so the set empties without waiting for a job that is still talking to
// the server. The store is not written, so the account's saved keys stay for its next attach.
void HiddenConversationController::detach()
{
    ++generation_;
    accountId_.reset();
    token_.reset();
    previousLiveKeys_.reset();
    pruning_ = false;
    keys_.clear();
    mode_ = HiddenStorageMode::device;
    roster_.clear();
    teamsById_.clear();
    rosterLoaded_ = false;
    Q_EMIT changed();
}

QCoro::Task<void> HiddenConversationController::reconcile()
{
    co_await queued([](HiddenConversationController &c, quint64 generation) { return c.reconcileJob(generation); });
}

QCoro::Task<bool> HiddenConversationController::setStorageMode(HiddenStorageMode mode)
{
    return queued([mode](HiddenConversationController &c, quint64 generation) { return c.modeJob(generation, mode); });
}

QCoro::Task<bool> HiddenConversationController::hideLocal(QString key)
{
    if (!isHiddenConversationKey(key))
        return answerFalse();
    return queued([key](HiddenConversationController &c, quint64 generation) { return c.hideJob(generation, key); });
}

QCoro::Task<bool> HiddenConversationController::unhideLocal(QString key)
{
    return queued([key](HiddenConversationController &c, quint64 generation) { return c.unhideJob(generation, key); });
}

QCoro::Task<bool> HiddenConversationController::attachJob(quint64 generation)
{
    QPointer<HiddenConversationController> self(this);
    if (gone(self, generation))
        co_return false;
    // A copy of the shared pointer keeps the store alive through the waits below, even if the
    // controller is deleted meanwhile. The other jobs do the same with `records`.
    const auto store = store_;
    const QString account = accountId_.value_or(QString());
    // Keys and mode are read into locals and applied together, so changed() never announces new
    // keys with the old mode, and an account change during either read leaves nothing behind.
    QSet<QString> keys = co_await store->load(account);
    const HiddenStorageMode mode = co_await store->loadMode(account);
    if (gone(self, generation))
        co_return false;
    keys_ = std::move(keys);
    mode_ = mode;
    Q_EMIT changed();
    // Called directly, as this job already holds its turn in the queue. Waiting here for a newly
    // queued job would mean waiting for one that stands behind this one.
    co_return co_await reconcileJob(generation);
}

QCoro::Task<bool> HiddenConversationController::reconcileJob(quint64 generation)
{
    QPointer<HiddenConversationController> self(this);
    const QString token = token_.value_or(QString());
    if (gone(self, generation) || token.isEmpty())
        co_return false;
    const auto records = records_;
    const std::optional<HiddenRecordsSnapshot> fetched = co_await records->fetch(token);
    if (gone(self, generation) || !fetched)
        co_return false;
    // The server's device mode wins over a local cloud mode. Only the mode changes: the keys stay
    // as this device's own set.
    if (fetched->mode == HiddenStorageMode::device) {
        if (mode_ == HiddenStorageMode::device)
            co_return true;
        mode_ = HiddenStorageMode::device;
        Q_EMIT changed();
        co_await saveMode();
        co_return true;
    }
    // Already in cloud mode every hide here was taken by the server or undone, so a key the
    // server lacks was unhidden on another device: pushing it back would undo that unhide.
    // Only a client that joins cloud mode brings its own keys along.
    const bool joining = mode_ != HiddenStorageMode::cloud;
    // With {A, B} here and {B, C} on the server, a joining client sends A. A client already in
    // cloud mode sends nothing and takes {B, C} as it is, dropping A.
    const QStringList missing = joining ? missingFrom(keys_, fetched->keys) : QStringList();
    QSet<QString> adopt = fetched->keys;
    if (joining) {
        const Instant now = clock_.nowMicros();
        // Sent even when `missing` is empty, since it also carries the cloud mode. Without a
        // reply, keys and mode stay as they were, so the next reconcile joins again.
        const std::optional<HiddenRecordsSnapshot> reply =
            co_await records->put(token, hideChanges(missing, now), HiddenStorageMode::cloud, now);
        if (gone(self, generation) || !reply)
            co_return false;
        adopt = reply->keys;
    }
    keys_ = std::move(adopt);
    mode_ = HiddenStorageMode::cloud;
    Q_EMIT changed();
    co_await saveBoth();
    co_return true;
}

QCoro::Task<bool> HiddenConversationController::modeJob(quint64 generation, HiddenStorageMode mode)
{
    QPointer<HiddenConversationController> self(this);
    if (gone(self, generation))
        co_return false;
    // Already in this mode: answers true without asking the server or aligning the keys.
    if (mode == mode_)
        co_return true;
    const Instant now = clock_.nowMicros();
    const QString token = token_.value_or(QString());
    const auto records = records_;
    if (mode == HiddenStorageMode::device) {
        if (!token.isEmpty()) {
            // Carries the mode alone, with no key changes. The local mode follows only after a
            // reply, so a silent server leaves both the mode and the keys here untouched.
            const auto reply = co_await records->put(token, {}, HiddenStorageMode::device, now);
            if (gone(self, generation) || !reply)
                co_return false;
        }
        mode_ = HiddenStorageMode::device;
        Q_EMIT changed();
        co_await saveMode();
        co_return true;
    }
    if (!token.isEmpty()) {
        const auto fetched = co_await records->fetch(token);
        if (gone(self, generation))
            co_return false;
        // A failed fetch counts as an empty server set, so all valid local keys are sent instead
        // of just the missing ones. The switch then depends on the put below.
        const QStringList missing = missingFrom(keys_, fetched ? fetched->keys : QSet<QString>());
        const auto reply = co_await records->put(token, hideChanges(missing, now), HiddenStorageMode::cloud, now);
        if (gone(self, generation) || !reply)
            co_return false;
        keys_ = reply->keys;
    }
    mode_ = HiddenStorageMode::cloud;
    Q_EMIT changed();
    // Without a token the server was not asked and keys_ did not change, so only the mode needs
    // saving.
    co_await (token.isEmpty() ? saveMode() : saveBoth());
    co_return true;
}

QCoro::Task<bool> HiddenConversationController::hideJob(quint64 generation, QString key)
{
    QPointer<HiddenConversationController> self(this);
    if (gone(self, generation))
        co_return false;
    // Remembers whether this call put the key in. A key that was hidden before is pushed again,
    // but a failed push must not remove it.
    bool added = false;
    if (!keys_.contains(key)) {
        QSet<QString> next = keys_;
        next.insert(key);
        setKeys(std::move(next));
        added = true;
        co_await saveKeys();
    }
    const bool pushed = co_await pushKey(generation, key, true);
    if (gone(self, generation))
        co_return false;
    if (!pushed && added) {
        QSet<QString> next = keys_;
        next.remove(key);
        setKeys(std::move(next));
        co_await saveKeys();
    }
    co_return pushed;
}

QCoro::Task<bool> HiddenConversationController::unhideJob(quint64 generation, QString key)
{
    QPointer<HiddenConversationController> self(this);
    if (gone(self, generation))
        co_return false;
    // A key that is not hidden counts as done, and the server is not told.
    if (!keys_.contains(key))
        co_return true;
    const QSet<QString> before = keys_;
    QSet<QString> next = keys_;
    next.remove(key);
    setKeys(std::move(next));
    co_await saveKeys();
    const bool pushed = co_await pushKey(generation, key, false);
    if (gone(self, generation))
        co_return false;
    if (!pushed) {
        // Restoring the whole earlier set loses nothing: other key changes wait in the queue, and
        // an attach or detach would have stopped this job at gone() above.
        setKeys(before);
        co_await saveKeys();
    }
    co_return pushed;
}

QCoro::Task<bool> HiddenConversationController::pushKey(quint64 generation, QString key, bool hidden)
{
    QPointer<HiddenConversationController> self(this);
    // After the save that came before: the token must still be the account's own.
    if (gone(self, generation))
        co_return false;
    const QString token = token_.value_or(QString());
    // In device mode, or without a token, there is nothing to push, and the local change stands as
    // it is.
    if (mode_ != HiddenStorageMode::cloud || token.isEmpty())
        co_return true;
    const auto records = records_;
    const auto reply = co_await records->put(token, {HiddenKeyChange{key, hidden, clock_.nowMicros()}});
    co_return !gone(self, generation) && reply.has_value();
}

void HiddenConversationController::setKeys(QSet<QString> keys)
{
    keys_ = std::move(keys);
    Q_EMIT changed();
}

// The set or mode as they stand when called, under the account attached then (saves run in
// order in the store).
QCoro::Task<void> HiddenConversationController::saveKeys()
{
    const auto store = store_;
    co_await store->save(accountId_.value_or(QString()), keys_);
}

QCoro::Task<void> HiddenConversationController::saveMode()
{
    const auto store = store_;
    co_await store->saveMode(accountId_.value_or(QString()), mode_);
}

// Both started at once, so that both hold what stands now, whatever is attached by the time
// the first write ends.
QCoro::Task<void> HiddenConversationController::saveBoth()
{
    QCoro::Task<void> keys = saveKeys();
    QCoro::Task<void> mode = saveMode();
    co_await std::move(keys);
    co_await std::move(mode);
}

// rosterLoaded_ tells a loaded but empty list from one not loaded yet; it stays true until
// detach(). changed() fires here although the hidden keys are the same.
void HiddenConversationController::setRoster(QList<ConversationSummary> rows, QMap<QString, TeamProfile> teamsById)
{
    roster_ = std::move(rows);
    teamsById_ = std::move(teamsById);
    rosterLoaded_ = true;
    Q_EMIT changed();
}

QCoro::Task<void> HiddenConversationController::noteLiveKeys(bool rosterEmpty, QSet<QString> liveKeys, bool complete)
{
    // An empty roster is skipped, as two of them would make every key look stale. Lists arriving
    // during a prune are not recorded either.
    if (!complete || rosterEmpty || pruning_)
        co_return;
    const std::optional<QSet<QString>> previous = std::exchange(previousLiveKeys_, liveKeys);
    if (!previous || keys_.isEmpty())
        co_return;
    // With keys {A, B}, a previous list {A} and a current list {A, C}, only B is stale. Had B been
    // in either list, it would stay hidden.
    QSet<QString> stale = keys_;
    stale.subtract(liveKeys);
    stale.subtract(*previous);
    if (stale.isEmpty())
        co_return;
    QPointer<HiddenConversationController> self(this);
    const quint64 generation = generation_;
    pruning_ = true;
    for (const QString &key : sortedHiddenKeys(stale)) {
        // Only for the account whose lists were seen.
        QCoro::Task<bool> unhiding =
            queued([key](HiddenConversationController &c, quint64 generation) { return c.unhideJob(generation, key); });
        co_await std::move(unhiding);
        // pruning_ needs no reset on this path: the attach() or detach() that raised generation_
        // has cleared it, and a newer prune may have set it again.
        if (gone(self, generation))
            co_return;
    }
    pruning_ = false;
}

QCoro::Task<void> HiddenConversationController::applyMute(QString key, bool muted)
{
    // Works on a copy, so that unbinding or replacing the handler during the wait does not destroy
    // the function being run.
    const MuteHandler handler = mute_;
    if (!handler)
        throw StateError(kHiddenMuteUnboundText);
    co_await handler(std::move(key), muted);
}

// Tickets start at 1, and 0 means none is bound. If list X gets 1 and list Y then gets 2, X's late
// unbind with 1 does not match and leaves Y's handler. Open handlers draw from the same counter.
quint64 HiddenConversationController::bindMuteHandler(MuteHandler handler)
{
    mute_ = std::move(handler);
    muteTicket_ = ++nextTicket_;
    return muteTicket_;
}

void HiddenConversationController::unbindMuteHandler(quint64 ticket)
{
    if (ticket != muteTicket_)
        return;
    mute_ = nullptr;
    muteTicket_ = 0;
}

quint64 HiddenConversationController::bindOpenHandler(OpenHandler handler)
{
    open_ = std::move(handler);
    openTicket_ = ++nextTicket_;
    return openTicket_;
}

void HiddenConversationController::unbindOpenHandler(quint64 ticket)
{
    if (ticket != openTicket_)
        return;
    open_ = nullptr;
    openTicket_ = 0;
}

QCoro::Task<bool> commitHiddenLink(HiddenConversationController *controller, bool hide, QString key,
                                   HiddenLinkAction action)
{
    if (!controller)
        co_return false;
    // The action may take long enough for the controller to be deleted, so the undo below goes
    // through this pointer and is skipped when it is null.
    QPointer<HiddenConversationController> held(controller);
    const bool changed = hide ? co_await controller->hideLocal(key) : co_await controller->unhideLocal(key);
    if (!changed)
        co_return false;
    bool failed = false;
    try {
        co_await action(hide);
    } catch (...) {
        // C++ forbids co_await inside a catch block, so the failure is only noted here and undone
        // after it.
        failed = true;
    }
    if (!failed)
        co_return true;
    if (held) {
        if (hide)
            co_await held->unhideLocal(key);
        else
            co_await held->hideLocal(key);
    }
    co_return false;
}

HiddenConversationController *activeHiddenConversationController() { return hiddenControllerSlot().data(); }

void registerHiddenConversationController(HiddenConversationController *controller)
{
    hiddenControllerSlot() = controller;
}

// The comparison lets an older controller be torn down late without clearing a newer one's
// registration.
void unregisterHiddenConversationController(HiddenConversationController *controller)
{
    if (hiddenControllerSlot() == controller)
        hiddenControllerSlot() = nullptr;
}

QCoro::Task<void> applyHiddenMute(QPointer<HiddenConversationController> controller, QString key, bool muted)
{
    if (!controller)
        throw StateError(QStringLiteral("hidden conversations closed"));
    co_await controller->applyMute(std::move(key), muted);
}

} // namespace orvane

#include "moc_hidden_controller.cpp"
