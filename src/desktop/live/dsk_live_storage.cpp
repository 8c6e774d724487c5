/*
 * Supplies the storage page with the folders to scan and opens that page framed over a window. The
 * folder lookups are coroutines that prefer the caches of the run services and otherwise build
 * short-lived caches just to ask for the path. A device record carries them as closures, so a
 * folder is resolved when the scan asks for it, not when the page opens.
 */
#include "desktop/live/dsk_live_storage.h"

#include "chat/chat_run_services.h"
#include "desktop/shell/dsk_framed_page.h"
#include "media/files/chat_file_cache.h"
#include "media/pictures/chat_image_cache.h"
#include "storage/storage_space_page.h"

namespace orvane {
namespace {

// The run services travel by value: the coroutine keeps the caches alive while it asks.
QCoro::Task<QString> dskStorageFilesDir(std::shared_ptr<ChatRunServices> chat)
{
    if (chat && chat->files)
        co_return co_await chat->files->cacheDir();
    media::ChatFileCache files;
    co_return co_await files.cacheDir();
}

QCoro::Task<QString> dskStorageImagesDir(std::shared_ptr<ChatRunServices> chat)
{
    if (chat && chat->images)
        co_return co_await chat->images->cacheDir();
    // The image cache is built on the file cache, so the file cache is declared first and
    // destroyed last; both stay in the coroutine frame until the path has arrived.
    media::ChatFileCache files;
    media::ChatImageCache images(files);
    co_return co_await images.cacheDir();
}

QCoro::Task<QVariant> dskPushStoragePage(QWidget *from, QWidget *page, QString name)
{
    return dskPushFramedPage(from, page, std::move(name));
}

} // namespace

media::StorageDevice dskStorageDevice(std::shared_ptr<ChatRunServices> chat, QString updateFolder)
{
    media::StorageDevice device;
    device.mediaRoot = [chat] { return dskStorageFilesDir(chat); };
    device.imagesRoot = [chat] { return dskStorageImagesDir(chat); };
    // An empty folder name leaves cacheRoot as the device record initialises it.
    if (!updateFolder.isEmpty())
        device.cacheRoot = std::move(updateFolder);
    return device;
}

void dskOpenStorage(QWidget *from, std::shared_ptr<ChatRunServices> chat, QString updateFolder)
{
    if (!from)
        return;
    const media::StorageDevice device = dskStorageDevice(std::move(chat), std::move(updateFolder));
    // The closure owns a copy of the device, and with it a share of the run services, so a scan
    // can start after this function has returned.
    StorageOps ops = storageOps([device] { return media::scanDeviceStorage(device); });
    dskPushFramedPage(from, new StorageSpacePage(std::move(ops), &dskPushStoragePage), QStringLiteral("storage"));
}

} // namespace orvane
