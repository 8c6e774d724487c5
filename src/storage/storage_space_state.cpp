/*
 * Runs the storage scan and the clearing as coroutines and signals changed() when what the page
 * shows moves. The first successful scan() fills snapshot_ and turns scanning_ off; until then
 * clearCache() returns at once, and afterwards scan() does. Later snapshots come from the rescan
 * that follows a clearing.
 */
#include "storage/storage_space_state.h"

#include "core/transport/core_failures.h"
#include "media/storage/storage_scan.h"

#include <QPointer>
#include <exception>

namespace orvane {

StorageSpaceState::StorageSpaceState(StorageOps ops, QObject *parent) : QObject(parent), ops_(std::move(ops)) {}

bool StorageSpaceState::clearing() const { return busy_ || media::storageClearing(); }

QCoro::Task<void> StorageSpaceState::scan()
{
    if (!scanning_ || !ops_.rescan)
        co_return;
    QPointer<StorageSpaceState> self(this);
    // The callable is copied into the coroutine frame, so it stays alive even if the state is
    // destroyed while the scan runs.
    const auto rescan = ops_.rescan;
    if (scanError_) {
        scanError_.reset();
        Q_EMIT changed();
    }
    std::optional<media::StorageSnapshot> scanned;
    std::exception_ptr failure;
    try {
        scanned = co_await rescan();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        scanError_ = presentError(failure);
    } else {
        snapshot_ = std::move(*scanned);
        scanning_ = false;
    }
    Q_EMIT changed();
}

QCoro::Task<void> StorageSpaceState::clearCache(Ask ask)
{
    if (scanning_ || clearing() || !ops_.clearCache || !ops_.rescan)
        co_return;
    QPointer<StorageSpaceState> self(this);
    if (ask) {
        const bool yes = co_await ask();
        // Another clearing may have begun while the question was open, so clearing() is tested
        // again after the answer.
        if (!yes || !self || self->clearing())
            co_return;
    }
    const StorageOps ops = ops_;
    busy_ = true;
    Q_EMIT changed();

    const media::StorageLayout layout = snapshot_.layout;
    const StorageClearRun run =
        co_await clearThenRescan([clear = ops.clearCache, layout] { return clear(layout); }, ops.rescan, self.data());
    if (!self)
        co_return;
    busy_ = false;
    if (run.scanned)
        snapshot_ = *run.scanned;
    // If the clearing works but the rescan fails, the earlier result text stays and failed()
    // carries the reason.
    if (!run.failure && run.scanned)
        result_ = storageClearedText(run.cleared);
    Q_EMIT changed();
    if (run.firstFailure())
        Q_EMIT failed(presentError(run.firstFailure()));
}

} // namespace orvane

#include "moc_storage_space_state.cpp"
