/*
 * Measures the folders of a storage layout and deletes files in them, with the coroutines moving
 * the disk work to a worker thread. A scan opens each given root as a StorageRoot, turns the files
 * it walks over into entries and hands them to buildStorageReport; a clearing walks the same way
 * with removal on. The worker functions return failures as values, which the calling side turns
 * into StateError. Clearings share one process-wide flag, taken before the worker starts and given
 * back when the coroutine ends; scans do not look at it.
 */
#include "media/storage/storage_scan.h"

#include "core/transport/errors.h"
#include "media/media_workers.h"
#include "media/storage/storage_tree.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <stdexcept>

namespace orvane::media {
namespace {

// The folders are the process's own, so the one-at-a-time rule is the process's too. Read and
// written on the UI thread only: the workers never touch it.
bool storageClearRuns = false;

// Holds the process's clearing turn for as long as one clearing runs.
class StorageClearTurn
{
public:
    // Throws before the flag is set. A destructor does not run for an object whose constructor
    // threw, so a refused clearing cannot release the turn of the one that is running.
    StorageClearTurn()
    {
        if (storageClearRuns)
            throw StateError(kStorageClearBusy);
        storageClearRuns = true;
    }
    ~StorageClearTurn() { storageClearRuns = false; }
    StorageClearTurn(const StorageClearTurn &) = delete;
    StorageClearTurn &operator=(const StorageClearTurn &) = delete;
};

struct StorageScanOutcome
{
    StorageSnapshot snapshot;
    std::optional<QString> failure;
};

StorageScanOutcome storageScanOutcome(const StorageLayout &layout)
{
    StorageScanOutcome outcome;
    outcome.snapshot.layout = layout;
    QList<StorageEntry> entries;
    for (const StorageKind kind : kStorageKinds) {
        const QString path = layout.root(kind).value_or(QString());
        if (path.isEmpty())
            continue;
        const StorageRoot root(path, false);
        // A missing root or a link does not end the scan: it holds no descriptor, so its walk
        // returns nothing and the loop goes on.
        if (root.state() == StorageRootState::failed) {
            outcome.failure = kStorageReadFailed;
            return outcome;
        }
        const bool grouped = layout.byConversation.count(kind) > 0;
        const StorageRoot::Outcome walked = root.walk(
            [&](qint64 size, const QString &first) {
                std::optional<QString> key;
                // In a grouped root, abc/x/1.jpg gets the key "abc"; a file directly in the root
                // has an empty first folder and counts by kind alone.
                if (grouped && !first.isEmpty())
                    key = first;
                entries.append(StorageEntry{kind, size, std::move(key)});
            },
            false);
        if (walked.failure) {
            outcome.failure = walked.failure;
            return outcome;
        }
    }
    outcome.snapshot.report = buildStorageReport(entries, layout.conversationNames);
    return outcome;
}

// Deletes the files below `child` of the root (the root itself when empty).
StorageRoot::Outcome storageDeleteBelow(const std::optional<QString> &path, const QString &child)
{
    if (!path || path->isEmpty())
        return {};
    const StorageRoot root(*path, true);
    switch (root.state()) {
    case StorageRootState::folder:
        return root.walk([](qint64, const QString &) {}, true, child);
    case StorageRootState::missing:
        return {};
    case StorageRootState::link:
    case StorageRootState::foreign:
        return {0, kStorageRefused};
    case StorageRootState::failed:
        break;
    }
    return {0, kStorageClearFailed};
}

// Stops at the first failure, so the conversation's folders under later roots stay untouched.
// Cache and other roots are not considered, even if the layout lists them in byConversation.
StorageRoot::Outcome storageDeleteConversation(const StorageLayout &layout, const QString &key)
{
    StorageRoot::Outcome total;
    for (const StorageKind kind : {StorageKind::messages, StorageKind::media, StorageKind::images}) {
        if (layout.byConversation.count(kind) == 0)
            continue;
        const StorageRoot::Outcome one = storageDeleteBelow(layout.root(kind), key);
        total.bytes += one.bytes;
        if (one.failure) {
            total.failure = one.failure;
            break;
        }
    }
    return total;
}

QCoro::Task<qint64> storageClearInWorker(std::function<StorageRoot::Outcome()> work)
{
    // Lives in the coroutine frame across the co_await, so the turn lasts until the worker has
    // finished and is also released when the failure below is thrown.
    const StorageClearTurn turn;
    noteWorkerStarted(QStringLiteral("storageClear"));
    const StorageRoot::Outcome outcome = co_await QtConcurrent::run(std::move(work));
    if (outcome.failure)
        throw StateError(*outcome.failure);
    co_return outcome.bytes;
}

// `ask` is taken by value so that the function object, with whatever it captured, outlives the
// wait for its task.
QCoro::Task<std::optional<QString>> storageRootOf(std::function<QCoro::Task<QString>()> ask)
{
    if (!ask)
        co_return std::nullopt;
    const QString path = co_await ask();
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

} // namespace

QCoro::Task<StorageLayout> storageDeviceLayout(StorageDevice device)
{
    StorageLayout layout;
    layout.mediaRoot = co_await storageRootOf(device.mediaRoot);
    layout.imagesRoot = co_await storageRootOf(device.imagesRoot);
    if (device.cacheRoot && !device.cacheRoot->isEmpty())
        layout.cacheRoot = device.cacheRoot;
    co_return layout;
}

QCoro::Task<StorageSnapshot> scanDeviceStorage(StorageDevice device)
{
    StorageLayout layout = co_await storageDeviceLayout(std::move(device));
    co_return co_await scanLayout(std::move(layout));
}

StorageSnapshot scanLayoutNow(const StorageLayout &layout)
{
    StorageScanOutcome outcome = storageScanOutcome(layout);
    if (outcome.failure)
        throw StateError(*outcome.failure);
    return std::move(outcome.snapshot);
}

QCoro::Task<StorageSnapshot> scanLayout(StorageLayout layout)
{
    noteWorkerStarted(QStringLiteral("storageScan"));
    StorageScanOutcome outcome = co_await QtConcurrent::run([layout] { return storageScanOutcome(layout); });
    if (outcome.failure)
        throw StateError(*outcome.failure);
    co_return std::move(outcome.snapshot);
}

QCoro::Task<qint64> clearStorageCache(StorageLayout layout)
{
    return storageClearInWorker([root = layout.cacheRoot] { return storageDeleteBelow(root, QString()); });
}

QCoro::Task<qint64> clearStorageConversation(StorageLayout layout, QString key)
{
    key = key.trimmed();
    // An empty child would make the walk cover the whole root, so a blank key must not reach
    // storageDeleteConversation. The empty job still takes the clearing turn, and so fails while
    // another clearing runs.
    if (key.isEmpty())
        return storageClearInWorker([] { return StorageRoot::Outcome{}; });
    return storageClearInWorker([layout = std::move(layout), key] { return storageDeleteConversation(layout, key); });
}

bool storageClearing() { return storageClearRuns; }

} // namespace orvane::media
