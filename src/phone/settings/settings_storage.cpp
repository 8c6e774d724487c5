/*
 * Opens the storage page with a scan over three roots: the chat file cache, the chat picture cache
 * and the update download folder. The two cache folders are asked for by coroutines when the scan
 * calls for them, not when the page is opened.
 */
#include "phone/settings/settings_storage.h"

#include "chat/chat_run_services.h"
#include "media/files/chat_file_cache.h"
#include "media/pictures/chat_image_cache.h"
#include "media/storage/storage_scan.h"
#include "phone/settings/settings_kit.h"
#include "storage/storage_space_page.h"
#include "update/download/update_downloader.h"

namespace orvane {
namespace {

// The run services travel by value: the coroutine keeps the caches alive while it asks.
QCoro::Task<QString> phoneStorageFilesDir(std::shared_ptr<ChatRunServices> chat)
{
    if (chat && chat->files)
        co_return co_await chat->files->cacheDir();
    // Without a run cache a temporary one is built just to ask for its folder. It lives in the
    // coroutine's frame, so it lasts until the answer is there.
    media::ChatFileCache files;
    co_return co_await files.cacheDir();
}

QCoro::Task<QString> phoneStorageImagesDir(std::shared_ptr<ChatRunServices> chat)
{
    if (chat && chat->images)
        co_return co_await chat->images->cacheDir();
    media::ChatFileCache files;
    media::ChatImageCache images(files);
    co_return co_await images.cacheDir();
}

} // namespace

void openPhoneStorage(QWidget *from, const OvixTheme &theme, std::shared_ptr<ChatRunServices> chat)
{
    if (!from)
        return;
    media::StorageDevice device;
    device.mediaRoot = [chat] { return phoneStorageFilesDir(chat); };
    device.imagesRoot = [chat] { return phoneStorageImagesDir(chat); };
    device.cacheRoot = defaultUpdateDownloadFolder();
    // The device description is captured by value, since the scan can run after this function has
    // returned.
    StorageOps ops = storageOps([device] { return media::scanDeviceStorage(device); });
    pushSettingsPage(from, new StorageSpacePage(std::move(ops), &pushSettingsPage, theme),
                     QStringLiteral("storage"));
}

} // namespace orvane
