/*
 * Fetches a sticker's picture by its address and decodes it to fit a box. picture() stands on
 * bytes(): the address is checked, the chat file cache lands the file, the local copy is read
 * within the byte limit, and only then is a decode started on a worker. Inside bytes() a failure
 * is logged with its cause and rethrown as a StateError with a fixed text, while picture() turns
 * it into a null image.
 */
#include "media/pictures/sticker_pictures.h"

#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "media/bounded_file_read.h"
#include "media/files/chat_file_cache.h"
#include "media/media_workers.h"
#include "media/pictures/bounded_picture.h"

#include <QCoro/QCoroFuture>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace orvane::media {
namespace {

QImage decodeStickerPicture(const QByteArray &bytes, QSize box)
{
    // A sticker comes from a list anyone's client may have written to.
    return decodeBoundedPicture(bytes, box, ScaledFit::Inside, kStickerPictureMaxBytes);
}

} // namespace

bool stickerUrlFetchable(const QString &url)
{
    // StrictMode makes a malformed address invalid instead of letting QUrl repair it. A relative
    // address parses but has no scheme, so it fails the test below.
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !parsed.host().isEmpty();
}

StickerPictureSource::StickerPictureSource(ChatFileCache &files) : files_(&files) {}

QCoro::Task<QByteArray> StickerPictureSource::bytes(QString url)
{
    url = url.trimmed();
    if (!stickerUrlFetchable(url))
        throw StateError(kStickerUrlInvalidText);
    const QString name = QUrl(url).fileName();
    const ChatFileRef ref{url, name.isEmpty() ? QStringLiteral("sticker.png") : name, QString(), 0};
    ChatFileCache *files = files_;
    QString path;
    try {
        auto landing = files->ensureLocal(ref, QString());
        path = co_await landing;
    } catch (const std::exception &error) {
        debugLog(QStringLiteral("sticker picture: ") + failureText(error));
        throw StateError(kStickerDownloadFailedText);
    }
    BoundedFileRead read;
    try {
        auto reading = readFileBounded(path, kStickerPictureMaxBytes);
        read = co_await reading;
    } catch (const std::exception &error) {
        debugLog(QStringLiteral("sticker picture read: ") + failureText(error));
        throw StateError(kStickerDownloadFailedText);
    }
    // An empty file is refused along with one past the limit, so a caller that gets bytes has at
    // least one.
    if (read.over || read.bytes.isEmpty()) {
        debugLog(QStringLiteral("sticker picture: %1 bytes, outside 1..%2").arg(read.size).arg(kStickerPictureMaxBytes));
        throw StateError(kStickerDownloadFailedText);
    }
    co_return std::move(read.bytes);
}

QCoro::Task<QImage> StickerPictureSource::picture(QString url, QSize box)
{
    QByteArray bytes;
    try {
        auto fetching = this->bytes(std::move(url));
        bytes = co_await fetching;
    } catch (const std::exception &) {
        co_return QImage();
    }
    noteWorkerStarted(QStringLiteral("decodeStickerPicture"));
    co_return co_await QtConcurrent::run(&decodeStickerPicture, bytes, box);
}

} // namespace orvane::media
