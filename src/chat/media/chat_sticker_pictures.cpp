/*
 * Connects chat pages to a run's sticker source in two ways: pictures through a weak reference,
 * where a missing run gives a null image, and raw bytes through a shared one, where it throws.
 */
#include "chat/media/chat_sticker_pictures.h"

#include "chat/chat_run_services.h"
#include "core/transport/errors.h"
#include "media/pictures/sticker_pictures.h"

namespace orvane {
namespace {

QCoro::Task<QImage> runStickerPicture(std::weak_ptr<ChatRunServices> weak, QString url, QSize box)
{
    // Held for the call: the file cache the landing runs on outlives it.
    const std::shared_ptr<ChatRunServices> run = weak.lock();
    if (!run || !run->stickers)
        co_return QImage();
    auto loading = run->stickers->picture(std::move(url), box);
    co_return co_await loading;
}

} // namespace

std::function<QCoro::Task<QImage>(QString url)> runStickerPictures(std::weak_ptr<ChatRunServices> run, QSize box)
{
    // Only forwards: the arguments are copied into runStickerPicture's own coroutine frame, so a
    // load survives this function object.
    return [run = std::move(run), box](QString url) { return runStickerPicture(run, std::move(url), box); };
}

QCoro::Task<QByteArray> runStickerBytes(std::shared_ptr<ChatRunServices> run, QString url)
{
    if (!run || !run->stickers)
        throw StateError(media::kStickerDownloadFailedText);
    auto fetching = run->stickers->bytes(std::move(url));
    co_return co_await fetching;
}

} // namespace orvane
