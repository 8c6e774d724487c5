/*
 * Builds the set of services that the chat pages of one run share. The phrase opener and the two
 * switch stores are left empty for the caller to fill.
 */
#include "chat/chat_run_services.h"

#include "chat/chat_recall_notice_store.h"
#include "chat/composer/chat_draft_store.h"
#include "chat/media/chat_image_loader.h"
#include "chat/media/chat_image_memory.h"
#include "chat/sending/chat_outbox.h"
#include "im/stores/read_receipts_store.h"
#include "media/files/chat_file_cache.h"
#include "media/host_channel.h"
#include "media/pictures_folder/photo_library.h"
#include "media/pictures/chat_image_cache.h"
#include "media/pictures/sticker_pictures.h"

namespace orvane {

// Defined here, where the member types are complete: the header only declares them, and a
// unique_ptr cannot delete an incomplete type.
ChatRunServices::ChatRunServices() = default;
ChatRunServices::~ChatRunServices() = default;

std::shared_ptr<ChatRunServices> createChatRunServices(const media::ChatFileServices &files)
{
    auto run = std::make_shared<ChatRunServices>();
    // The file cache comes first because the image cache and the stickers take a reference to it,
    // as the fetcher does to the image cache.
    run->files = std::make_unique<media::ChatFileCache>(files);
    run->images = std::make_unique<media::ChatImageCache>(*run->files);
    run->stickers = std::make_unique<media::StickerPictureSource>(*run->files);
    run->imageFetcher = std::make_unique<ChatImageCacheFetcher>(*run->images);
    run->drafts = std::make_unique<ChatDraftStore>();
    run->pictures = std::make_unique<ChatImageMemory>();
    run->outbox = std::make_unique<ChatOutbox>();
    run->photos = std::make_shared<IoPhotoLibrary>(media::desktopPhotoChannel());
    return run;
}

} // namespace orvane
