#include "storage/storage_ops.h"

#include "media/storage/storage_scan.h"
#include "update/install/update_install_flow.h"

namespace orvane {
namespace {

// The cache is the update folder: a download running in it (or a package verified there) is
// cancelled first, so it ends as not started rather than failing its digest over files that
// went from under it.
QCoro::Task<qint64> clearCacheAfterUpdateStops(media::StorageLayout layout)
{
    UpdateDownloadSlot::instance().cancelDownload();
    return media::clearStorageCache(std::move(layout));
}

} // namespace

QCoro::Task<StorageClearRun> clearThenRescan(std::function<QCoro::Task<qint64>()> clear,
                                             std::function<QCoro::Task<media::StorageSnapshot>()> rescan,
                                             QPointer<QObject> owner)
{
    StorageClearRun run;
    try {
        run.cleared = co_await clear();
    } catch (...) {
        run.failure = std::current_exception();
    }
    if (owner) {
        try {
            run.scanned = co_await rescan();
        } catch (...) {
            run.scanFailure = std::current_exception();
        }
    }
    co_return run;
}

StorageOps storageOps(std::function<QCoro::Task<media::StorageSnapshot>()> rescan)
{
    StorageOps ops;
    ops.rescan = std::move(rescan);
    ops.clearCache = &clearCacheAfterUpdateStops;
    ops.clearConversation = &media::clearStorageConversation;
    return ops;
}

QString storageKindLabel(media::StorageKind kind)
{
    switch (kind) {
    case media::StorageKind::messages:
        return QStringLiteral("聊天消息");
    case media::StorageKind::media:
        return QStringLiteral("媒体文件");
    case media::StorageKind::images:
        return QStringLiteral("图片视频");
    case media::StorageKind::cache:
        return QStringLiteral("缓存");
    case media::StorageKind::other:
        break;
    }
    return QStringLiteral("其他");
}

QString storageClearedText(qint64 bytes)
{
    return QStringLiteral("已清理 ") + QString::number(bytes) + QStringLiteral(" 字节");
}

} // namespace orvane
