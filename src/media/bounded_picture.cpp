/*
 * Reads files under a byte ceiling and screens encoded pictures before decoding them. The file
 * half can run on the calling thread or on a worker awaited by a coroutine. The picture half works
 * on bytes in memory: decodeBoundedPicture checks the length, then pictureHeaderWithinBounds
 * checks the header, and only then does decodeImageScaled see the data.
 */
#include "media/bounded_picture.h"

#include "core/transport/errors.h"
#include "media/media_workers.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QFile>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>

namespace orvane::media {

std::optional<BoundedFileRead> readFileBoundedNow(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    BoundedFileRead read;
    read.size = file.size();
    if (read.size > maxBytes) {
        read.over = true;
        return read;
    }
    // One byte past the ceiling tells a file that grew after the size was taken.
    read.bytes = file.read(maxBytes + 1);
    // An empty result alone could also mean an empty file, so the error state decides.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (read.bytes.size() > maxBytes) {
        read.size = std::max<qint64>(read.size, read.bytes.size());
        read.bytes.clear();
        read.over = true;
        return read;
    }
    read.size = read.bytes.size();
    return read;
}

namespace {

QFuture<std::optional<BoundedFileRead>> startBoundedRead(const QString &path, qint64 maxBytes)
{
    noteWorkerStarted(QStringLiteral("readFileBounded"));
    return QtConcurrent::run(&readFileBoundedNow, path, maxBytes);
}

} // namespace

QCoro::Task<BoundedFileRead> readFileBounded(QString path, qint64 maxBytes)
{
    auto reading = startBoundedRead(path, maxBytes);
    std::optional<BoundedFileRead> read = co_await reading;
    if (!read)
        throw Failure(QStringLiteral("读取文件失败"));
    co_return std::move(*read);
}

bool pictureHeaderWithinBounds(const QByteArray &bytes, UnsizedPicture unsized)
{
    if (bytes.isEmpty())
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The bytes themselves pick the format, as a buffer has no file name to go by.
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return false;
    // The pixel product below is taken in 64 bits, since 65536 by 65536 would wrap in 32; 8192 by
    // 8192 still passes and 8192 by 8193 does not.
    const QSize full = reader.size();
    if (unsized == UnsizedPicture::refuse && (!full.isValid() || full.isEmpty()))
        return false;
    // A format that cannot tell its size up front is left to the decoder's allocation limit.
    if (full.isValid() && qint64(full.width()) * full.height() > kBoundedPictureMaxPixels)
        return false;
    return imageDecodeAllowed(reader);
}

QImage decodeBoundedPicture(const QByteArray &bytes, QSize box, ScaledFit fit, qint64 maxBytes,
                            UnsizedPicture unsized)
{
    // The length test comes first, so oversized input is not even parsed; a refusal gives a null
    // image.
    if (bytes.size() > maxBytes || !pictureHeaderWithinBounds(bytes, unsized))
        return {};
    return decodeImageScaled(bytes, box, fit);
}

} // namespace orvane::media
