#pragma once

#include "media/storage/storage_report.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <exception>
#include <QPointer>

class QWidget;

namespace orvane {

// What the storage screens do to the disk. None of them may be a coroutine lambda: its
// captures would dangle while the call is suspended.
struct StorageOps
{
    // Scans the device again (scanDeviceStorage over this device's folders).
    std::function<QCoro::Task<media::StorageSnapshot>()> rescan;
    // clearStorageCache (after the update download is cancelled) and clearStorageConversation
    // unless a test says otherwise.
    std::function<QCoro::Task<qint64>(media::StorageLayout layout)> clearCache;
    std::function<QCoro::Task<qint64>(media::StorageLayout layout, QString key)> clearConversation;
};

// One clearing and the scan after it.
struct StorageClearRun
{
    qint64 cleared = 0;
    std::exception_ptr failure;     // the clearing's
    std::optional<media::StorageSnapshot> scanned;
    std::exception_ptr scanFailure; // the scan's
    // What the page reports: the clearing's failure first.
    std::exception_ptr firstFailure() const { return failure ? failure : scanFailure; }
};

// Clears, then scans again — also after a failed clearing, since the files deleted before it
// are gone — unless `owner` went meanwhile.
QCoro::Task<StorageClearRun> clearThenRescan(std::function<QCoro::Task<qint64>()> clear,
                                             std::function<QCoro::Task<media::StorageSnapshot>()> rescan,
                                             QPointer<QObject> owner);

// The operations over `rescan` with the library's clearings.
StorageOps storageOps(std::function<QCoro::Task<media::StorageSnapshot>()> rescan);

// Pushes a page over the screen that holds `from` and gives the result it closes with; none
// pushes it on the window's page stack.
using StoragePagePush = std::function<QCoro::Task<QVariant>(QWidget *from, QWidget *page, QString name)>;

// Asks a yes-or-no question over the window of `anchor`; the screens ask through the shared
// sheet unless a test answers.
using StorageConfirm = std::function<QCoro::Task<bool>(QWidget *anchor)>;

// "聊天消息", "媒体文件", "图片视频", "缓存", "其他".
QString storageKindLabel(media::StorageKind kind);

// "已清理 " + the count + " 字节".
QString storageClearedText(qint64 bytes);

inline const QString kStorageTitle = QStringLiteral("存储空间");
inline const QString kStorageScanningText = QStringLiteral("正在统计");
inline const QString kStorageNoConversations = QStringLiteral("没有可按会话归类的文件");
inline const QString kStorageClearCacheText = QStringLiteral("清理缓存");
inline const QString kStorageClearConversationText = QStringLiteral("清理此会话的媒体与消息");
inline constexpr QRgb kStorageResultColour = 0xFF2F6B49;
inline constexpr QRgb kStorageDangerColour = 0xFFFA5151;

} // namespace orvane
