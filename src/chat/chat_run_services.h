#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace orvane {

class ChatDraftStore;
class ChatImageCacheFetcher;
class ChatImageMemory;
class ChatOutbox;
class ChatPageState;
class PhotoLibrary;
class ShowReadReceiptStore;
class ShowRecallNoticeStore;
namespace media {
class ChatFileCache;
class ChatImageCache;
class StickerPictureSource;
struct ChatFileServices;
} // namespace media

// What the chat pages of one run share, and what must outlive any one page: on the desktop a
// page goes on every click on another conversation, while its downloads still run. The entry
// point makes one per process and hands it down; members go in reverse order, so the image
// cache never outlives the file cache it reads through.
struct ChatRunServices
{
    std::unique_ptr<media::ChatFileCache> files;
    std::unique_ptr<media::ChatImageCache> images;
    // The sticker pictures of the emoji panels, the stickers page and sticker sends.
    std::unique_ptr<media::StickerPictureSource> stickers;
    // The image cache as the image bubbles and the picture preview ask it; a preview opens
    // above the stage and may outlive the page that opened it.
    std::unique_ptr<ChatImageCacheFetcher> imageFetcher;
    std::unique_ptr<ChatDraftStore> drafts;
    // The decoded pictures of every page, child window and preview: one byte budget for the run.
    std::unique_ptr<ChatImageMemory> pictures;
    // The media sends of every conversation; goes before the caches its sends write to.
    std::unique_ptr<ChatOutbox> outbox;
    // The photo library the phone composer's "相册" and "原图" pick from (the Pictures folder).
    std::shared_ptr<PhotoLibrary> photos;
    // The phone composer's "常用话术": opens the common phrases over `anchor` for the page. The
    // phrases live above this library, so the entry point hands the opener down; none: the
    // cell tells that the phrases are not available.
    std::function<void(ChatPageState &page, QWidget *anchor)> openCommonPhrases;
    // The chat switches of the engine this run belongs to, kept in that engine's storage: two
    // engines in one process never see each other's choice. None: the process's own.
    std::shared_ptr<ShowReadReceiptStore> readReceipts;
    std::shared_ptr<ShowRecallNoticeStore> recallNotices;

    ChatRunServices();
    ~ChatRunServices();
    ChatRunServices(const ChatRunServices &) = delete;
    ChatRunServices &operator=(const ChatRunServices &) = delete;
};

std::shared_ptr<ChatRunServices> createChatRunServices(const media::ChatFileServices &files);

} // namespace orvane
