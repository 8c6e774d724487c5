#pragma once

#include "media/storage/storage_report.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace orvane::media {

// Where this device keeps what the storage page measures. The chat caches answer their own
// folders; the update download folder belongs to the update library, which this one sits
// below, so its caller passes it in.
struct StorageDevice
{
    std::function<QCoro::Task<QString>()> mediaRoot;  // the chat-file cache's folder
    std::function<QCoro::Task<QString>()> imagesRoot; // the chat image cache's folder
    std::optional<QString> cacheRoot;                 // the update download folder
};

// The layout of this device: no messages or other root, no names, no conversation roots.
QCoro::Task<StorageLayout> storageDeviceLayout(StorageDevice device);
// The device's layout, scanned.
QCoro::Task<StorageSnapshot> scanDeviceStorage(StorageDevice device);

// Walks the roots in kind order on a worker thread, never following a link, and builds the
// report. A root that is missing, not a folder or a link adds nothing; a folder that cannot be
// read fails the whole scan.
QCoro::Task<StorageSnapshot> scanLayout(StorageLayout layout);
// The same, on the calling thread (what the worker runs).
StorageSnapshot scanLayoutNow(const StorageLayout &layout);

// Deletes every regular file below the cache root on a worker thread, keeping its folders;
// the bytes deleted. A missing root gives 0; a root that is a link or not the user's is
// refused; a failure ends the clearing with what was deleted before it gone.
QCoro::Task<qint64> clearStorageCache(StorageLayout layout);
// Deletes one conversation's files: its folder under each root that holds conversations.
// A blank key, or one that is no single folder name, gives 0.
QCoro::Task<qint64> clearStorageConversation(StorageLayout layout, QString key);

// True while a clearing runs: one runs at a time in the process, and starting another fails.
bool storageClearing();

inline const QString kStorageClearBusy = QStringLiteral("正在清理，请稍候");

} // namespace orvane::media
