/*
 * Keeps the skipped version and the lock floor in memory and mirrors them to secure storage. A
 * save changes the shared State at once and queues the write on the chain, while hydrate() fills
 * State from storage. An edit counter for each value tells a read whether a save overtook it.
 * tail_ stands for the newest queued write, and settled() waits on it.
 */
#include "update/update_skip_store.h"

#include "core/base/debug_log.h"
#include "platform/secure_storage.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_write_chain.h"

namespace orvane {
namespace {

// A failed read looks the same to the caller as an absent key. The parameters are taken by value
// because the coroutine still uses them after it suspends.
QCoro::Task<std::optional<QString>> readUpdateKey(std::shared_ptr<SecureStorage> storage, QString key)
{
    try {
        co_return co_await storage->read(key);
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("update store read failed: ") + failureText(failure));
        co_return std::nullopt;
    }
}

QCoro::Task<void> settleAfterUpdateWrite(QCoro::Task<void> write, OneShot done)
{
    co_await std::move(write); // the chain logs and swallows a failure
    done.settle();
}

} // namespace

QString updateSkipKey(const QString &channel) { return QStringLiteral("update.skip.") + channel; }

IoUpdateSkipStore::IoUpdateSkipStore(QString channel, std::shared_ptr<SecureStorage> storage)
    : channel_(std::move(channel)), storage_(std::move(storage)),
      writes_(std::make_unique<StoreWriteChain>(QStringLiteral("update skip"))), state_(std::make_shared<State>()),
      tail_(OneShot::Resume::Inline)
{
    // Without this, settled() on a store that has saved nothing would wait for a write that never
    // comes.
    tail_.settle(); // nothing queued yet
}

// Defined here because the header only declares StoreWriteChain, and unique_ptr needs the full
// type to delete it.
IoUpdateSkipStore::~IoUpdateSkipStore() = default;

QCoro::Task<void> IoUpdateSkipStore::hydrate() { return read(storage_, updateSkipKey(channel_), state_); }

QCoro::Task<void> IoUpdateSkipStore::read(std::shared_ptr<SecureStorage> storage, QString skipKey,
                                          std::shared_ptr<State> state)
{
    // The counters are noted before the first suspension. If the user skips a version during the
    // read, skippedEdits goes from 0 to 1, so the stored skip is dropped while the stored floor is
    // still taken.
    const int skippedEdits = state->skippedEdits;
    const int floorEdits = state->floorEdits;
    std::optional<QString> skipped = co_await readUpdateKey(storage, skipKey);
    std::optional<QString> floor = co_await readUpdateKey(storage, kUpdateLockFloorKey);
    // A value saved while the read ran is newer than what the read found.
    if (state->skippedEdits == skippedEdits)
        state->skipped = std::move(skipped);
    if (state->floorEdits == floorEdits)
        state->floor = std::move(floor);
}

void IoUpdateSkipStore::saveSkippedVersion(std::optional<QString> version)
{
    ++state_->skippedEdits;
    state_->skipped = version;
    queue(updateSkipKey(channel_), std::move(version));
}

void IoUpdateSkipStore::saveLockFloor(std::optional<QString> version)
{
    ++state_->floorEdits;
    state_->floor = version;
    queue(kUpdateLockFloorKey, std::move(version));
}

void IoUpdateSkipStore::queue(QString key, std::optional<QString> value)
{
    // Each write gets a OneShot of its own, so a caller already waiting on the previous one is
    // still released by the earlier write.
    tail_ = OneShot(OneShot::Resume::Inline);
    // The lambda holds the storage itself and not the store, so running it touches no member of
    // this object.
    settleAfterUpdateWrite(writes_->run([storage = storage_, key, value] {
        return value ? storage->write(key, *value) : storage->remove(key);
    }), tail_);
}

QCoro::Task<void> IoUpdateSkipStore::settled() const
{
    // Copied before waiting: a save made meanwhile replaces tail_, and this call does not wait for
    // that later write.
    const OneShot pending = tail_;
    co_await pending.wait();
}

std::shared_ptr<UpdateSkipStore> createUpdateSkipStore(QString channel, std::shared_ptr<SecureStorage> storage)
{
    return std::make_shared<IoUpdateSkipStore>(std::move(channel), std::move(storage));
}

std::shared_ptr<UpdateSkipStore> createUpdateSkipStore(QString channel)
{
    return createUpdateSkipStore(std::move(channel), defaultSecureStorage());
}

} // namespace orvane
