#include "media/pictures/scaled_image_decode.h"

#include "media/pictures/jpeg_decode_cost.h"

#include <QBuffer>
#include <QIODevice>
#include <QImageReader>
#include <optional>

namespace orvane::media {
namespace {

// Qt's own default, used when the limit has been switched off.
constexpr int kDecodeFallbackLimitMiB = 128;

// The first bytes of what the reader will decode, its position left where it was.
QByteArray readerHead(QImageReader &reader)
{
    QIODevice *device = reader.device();
    if (!device)
        return {};
    if (!device->isOpen() && !device->open(QIODevice::ReadOnly))
        return {};
    if (device->isSequential())
        return device->peek(kJpegHeadBytes);
    const qint64 at = device->pos();
    if (!device->seek(0))
        return {};
    QByteArray head = device->read(kJpegHeadBytes);
    device->seek(at);
    return head;
}

QSize scaledTarget(QSize full, QSize box, ScaledFit fit)
{
    if (!full.isValid() || full.isEmpty() || box.isEmpty())
        return {};
    const bool larger = fit == ScaledFit::Inside
                            ? (full.width() > box.width() || full.height() > box.height())
                            : (full.width() > box.width() && full.height() > box.height());
    if (!larger)
        return {};
    QSize target = full.scaled(box, fit == ScaledFit::Inside ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    return target.expandedTo(QSize(1, 1));
}

QImage readScaled(QImageReader &reader, QSize box, ScaledFit fit)
{
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return {};
    if (!imageDecodeAllowed(reader))
        return {};
    const QSize full = reader.size();
    const QSize target = scaledTarget(full, box, fit);
    if (target.isValid())
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // A handler that ignored the scaled size still hands back at most the box.
    const QSize left = scaledTarget(image.size(), box, fit);
    if (left.isValid())
        image = image.scaled(left, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

bool imageDecodeAllowed(QSize declared, QByteArrayView head)
{
    if (const std::optional<JpegFrame> frame = readJpegFrame(head)) {
        // The frame's own size, whatever a handler makes of it.
        if (frame->size.isEmpty())
            return false; // a height left to a later marker: nothing to judge it by
        if (qint64(frame->size.width()) * frame->size.height() > kImageDecodeMaxPixels)
            return false;
        if (jpegDecodesInOnePass(*frame))
            return true; // the scaled output is all it allocates, and Qt's limit covers that
        const int limitMiB = QImageReader::allocationLimit();
        const qint64 budget = qint64(limitMiB > 0 ? limitMiB : kDecodeFallbackLimitMiB) * 1024 * 1024;
        return jpegCoefficientBytes(*frame) <= budget;
    }
    if (head.size() >= 2 && quint8(head[0]) == 0xFF && quint8(head[1]) == 0xD8)
        return false; // a JPEG whose frame is not in its head
    if (!declared.isValid())
        return true;
    return qint64(declared.width()) * declared.height() <= kImageDecodeMaxPixels;
}

bool imageDecodeAllowed(QImageReader &reader)
{
    return imageDecodeAllowed(reader.size(), readerHead(reader));
}

QImage decodeImageScaled(const QByteArray &bytes, QSize box, ScaledFit fit)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    return readScaled(reader, box, fit);
}

QImage decodeImageFileScaled(const QString &path, QSize box, ScaledFit fit)
{
    QImageReader reader(path);
    return readScaled(reader, box, fit);
}

bool fileHoldsImage(const QString &path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.canRead();
}

} // namespace orvane::media
