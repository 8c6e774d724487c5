#include "media/pictures/image_codec.h"

#include "core/transport/errors.h"
#include "media/media_limits.h"
#include "media/media_workers.h"
#include "media/pictures/bounded_picture.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QImage>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <limits>

namespace orvane::media {
namespace {

constexpr qsizetype kCodecWorkerAboveBytes = 1048576;

quint32 codecLe32(QByteArrayView b, qsizetype at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
        | quint32(quint8(b[at + 3])) << 24;
}

quint16 codecLe16(QByteArrayView b, qsizetype at) { return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8); }

QByteArray codecPngOf(const QImage &image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return out;
}

// The side a request asks for: the image's own when below 1, never larger (images are only
// ever scaled down), at least 1.
int codecTargetSide(int wanted, int intrinsic) { return qBound(1, wanted < 1 ? intrinsic : wanted, intrinsic); }

// Decodes at the target size rather than whole and then shrunk: a decoder that can scale
// (JPEG) never builds the full picture, and every decode stays within the bounded reader's
// limits, so a small file that claims a huge picture fails alone instead of taking the
// process's memory. Null when it cannot be decoded.
QImage codecDecodeScaled(const QByteArray &bytes, int width, int height)
{
    BoundedPicture picture = BoundedPicture::fromBytes(bytes);
    const QSize intrinsic = picture.size();
    if (!intrinsic.isValid())
        return {};
    return picture.read(QSize(codecTargetSide(width, intrinsic.width()), codecTargetSide(height, intrinsic.height())));
}

// What the worker runs: the toolkit decoder first, then the general scaled path.
QByteArray codecEncodeInWorker(const QByteArray &bytes, int width, int height)
{
    try {
        return encodePngEntry(bytes, width, height);
    } catch (const std::exception &) {
    }
    QByteArray png = encodeChatPngScaled(bytes, width, height);
    if (png.isEmpty())
        throw StateError(QStringLiteral("无法编码图片"));
    return png;
}

QByteArray codecScaledInWorker(const QByteArray &bytes, int width, int height)
{
    QByteArray png = encodeChatPngScaled(bytes, width, height);
    if (png.isEmpty())
        throw StateError(QStringLiteral("无法编码图片"));
    return png;
}

QFuture<QByteArray> codecStartEncode(const QString &label, const QByteArray &bytes, int width, int height)
{
    noteWorkerStarted(label);
    if (label == QLatin1String("bmpPng"))
        return QtConcurrent::run(&codecScaledInWorker, bytes, width, height);
    return QtConcurrent::run(&codecEncodeInWorker, bytes, width, height);
}

QFuture<ImageSize> codecStartDecode(const QByteArray &bytes)
{
    noteWorkerStarted(QStringLiteral("decodeImageSize"));
    return QtConcurrent::run(&decodeImageSizeEntry, bytes);
}

} // namespace

std::optional<ImageSize> bmpPixelSize(QByteArrayView b)
{
    if (b.size() <= 25 || b[0] != 'B' || b[1] != 'M')
        return std::nullopt;
    const quint32 header = codecLe32(b, 14);
    qint64 width = 0;
    qint64 height = 0;
    if (header == 12) {
        width = codecLe16(b, 18);
        height = codecLe16(b, 20);
    } else if (header >= 40) {
        width = qint32(codecLe32(b, 18));
        height = qAbs(qint64(qint32(codecLe32(b, 22)))); // negative: a top-down bitmap
    } else {
        return std::nullopt;
    }
    if (width < 1 || height < 1 || width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
        return std::nullopt;
    return ImageSize{int(width), int(height)};
}

ImageSize decodeImageSizeEntry(const QByteArray &bytes)
{
    // The size its header declares, as stored (as the header readers tell it): decoding the
    // whole picture to learn it would cost the picture's memory for one number.
    const QSize size = BoundedPicture::fromBytes(bytes).storedSize();
    if (!size.isValid() || size.isEmpty())
        throw StateError(QStringLiteral("图片无效"));
    return ImageSize{size.width(), size.height()};
}

QCoro::Task<ImageSize> decodeImageSize(QByteArray bytes)
{
    auto headerTask = imageDimensionsOffMain(bytes);
    if (auto size = co_await headerTask)
        co_return *size;
    if (auto size = bmpPixelSize(bytes))
        co_return *size;
    if (bytes.size() <= kCodecWorkerAboveBytes)
        co_return decodeImageSizeEntry(bytes);
    try {
        auto future = codecStartDecode(bytes);
        ImageSize size = co_await future;
        co_return size;
    } catch (const std::exception &) {
        // The worker's own text never reaches the user.
    }
    throw StateError(QStringLiteral("图片无效"));
}

QByteArray encodePngEntry(const QByteArray &bytes, int width, int height)
{
    const QImage image = codecDecodeScaled(bytes, width, height);
    QByteArray png = image.isNull() ? QByteArray() : codecPngOf(image);
    if (png.isEmpty())
        throw StateError(QStringLiteral("无法编码图片"));
    return png;
}

QByteArray encodeChatPngScaled(const QByteArray &bytes, int width, int height)
{
    const QImage image = codecDecodeScaled(bytes, width, height);
    return image.isNull() ? QByteArray() : codecPngOf(image);
}

QCoro::Task<EncodedImage> encodePngOffMain(QByteArray bytes, int width, int height)
{
    width = qMax(width, 1);
    height = qMax(height, 1);
    const bool largeBmp = bytes.size() > kCodecWorkerAboveBytes && bmpPixelSize(bytes).has_value();
    if (!largeBmp && bytes.size() <= kCodecWorkerAboveBytes)
        co_return EncodedImage{encodePngEntry(bytes, width, height), true};
    try {
        auto future = codecStartEncode(largeBmp ? QStringLiteral("bmpPng") : QStringLiteral("encodePng"), bytes,
                                       width, height);
        QByteArray png = co_await future;
        co_return EncodedImage{std::move(png), true};
    } catch (const std::exception &) {
    }
    // Let the event loop run once before the fallback decision.
    QTimer yieldTimer;
    yieldTimer.setSingleShot(true);
    yieldTimer.start(0);
    co_await yieldTimer;
    if (!checkCompressedImageLimit(bytes.size()))
        co_return EncodedImage{bytes, false};
    throw StateError(checkCompressedImageLimit(bytes.size())->message());
}

} // namespace orvane::media
