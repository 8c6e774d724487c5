#pragma once

#include "storage/storage_ops.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

// The storage page's state: the snapshot on screen, the first scan, and clearing the cache.
// Whatever resolves after the state is gone is dropped.
class StorageSpaceState final : public QObject
{
    Q_OBJECT

public:
    // Asks before clearing: true to go on.
    using Ask = std::function<QCoro::Task<bool>()>;

    explicit StorageSpaceState(StorageOps ops, QObject *parent = nullptr);

    const media::StorageSnapshot &snapshot() const { return snapshot_; }
    const StorageOps &ops() const { return ops_; }
    // True until the first scan resolves.
    bool scanning() const { return scanning_; }
    // Why the first scan failed; the page offers to scan again.
    const std::optional<QString> &scanError() const { return scanError_; }
    const std::optional<QString> &result() const { return result_; }
    // A clearing runs (here or elsewhere in the process): another is not started.
    bool clearing() const;

    // The first scan, and the one "重试" starts after it failed.
    QCoro::Task<void> scan();
    // Asks, clears the cache of the layout on screen, scans again and says how much went. A
    // failed clearing scans again too (some files may be gone) and reports the failure.
    QCoro::Task<void> clearCache(Ask ask);

Q_SIGNALS:
    void changed();
    // A clearing or the scan after it failed: the user text.
    void failed(const QString &text);

private:
    StorageOps ops_;
    media::StorageSnapshot snapshot_;
    bool scanning_ = true;
    bool busy_ = false;
    std::optional<QString> scanError_;
    std::optional<QString> result_;
};

} // namespace orvane
