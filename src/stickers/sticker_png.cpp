/*
 * Turns picture bytes or a file into a PNG sticker, or into the text that tells the user why not.
 * The file route checks and reads, then hands its bytes to the byte route, which tests size and
 * header before the costly decode. encodeStickerFile runs the file route on a worker thread and
 * turns a failure text into an exception.
 */
#include "stickers/sticker_png.h"

#include "core/transport/errors.h"
#include "media/media_limits.h"
#include "media/pictures/bounded_picture.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace orvane {
namespace {

// The message comes from the shared limit check; the general text stands in should that check let
// the size pass.
QString stickerTooLargeText(qint64 size)
{
    const auto hit = media::checkMediaLimit(QStringLiteral("image"), size, true);
    return hit ? hit->message() : kStickerUnusableText;
}

} // namespace

StickerPngOutcome stickerPngFromBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return kStickerUnusableText;
    if (bytes.size() > media::kOriginalImageMaxBytes)
        return stickerTooLargeText(bytes.size());
    if (!media::pictureHeaderWithinBounds(bytes))
        return kStickerUnusableText;
    const QImage image =
        media::decodeImageScaled(bytes, QSize(kStickerMaxEdge, kStickerMaxEdge), media::ScaledFit::Inside);
    if (std::optional<StickerPng> png = stickerPngFromImage(image))
        return *png;
    return kStickerUnusableText;
}

StickerPngOutcome stickerPngFromFile(const QString &path)
{
    const QFileInfo info(path);
    // A pipe or a device has no size to check and might never end.
    if (path.isEmpty() || !info.isFile())
        return kStickerUnusableText;
    if (info.size() > media::kOriginalImageMaxBytes)
        return stickerTooLargeText(info.size());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return kStickerUnusableText;
    // One byte past the limit shows a file that grew since it was measured.
    const QByteArray bytes = file.read(media::kOriginalImageMaxBytes + 1);
    // The read stops one byte past the limit, so the file's present size makes the better message;
    // the larger of the two still exceeds the limit if the file has shrunk again.
    if (bytes.size() > media::kOriginalImageMaxBytes)
        return stickerTooLargeText(qMax<qint64>(bytes.size(), file.size()));
    return stickerPngFromBytes(bytes);
}

QCoro::Task<StickerPng> encodeStickerFile(QString path)
{
    StickerPngOutcome outcome = co_await QtConcurrent::run(&stickerPngFromFile, path);
    if (const auto *failure = std::get_if<QString>(&outcome))
        throw StateError(*failure);
    co_return std::get<StickerPng>(std::move(outcome));
}

} // namespace orvane
