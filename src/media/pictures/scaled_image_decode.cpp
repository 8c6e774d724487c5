#include "media/pictures/scaled_image_decode.h"

#include "media/pictures/bounded_picture.h"
#include "media/pictures/jpeg_decode_cost.h"

#include <QImageReader>
#include <optional>

namespace orvane::media {
namespace {

// Qt's own default, used when the limit has been switched off.
constexpr int kDecodeFallbackLimitMiB = 128;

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

QImage readScaled(BoundedPicture picture, QSize box, ScaledFit fit)
{
    if (!picture.allowed())
        return {};
    return picture.read(scaledTarget(picture.size(), box, fit));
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

QImage decodeImageScaled(const QByteArray &bytes, QSize box, ScaledFit fit)
{
    if (bytes.isEmpty())
        return {};
    return readScaled(BoundedPicture::fromBytes(bytes), box, fit);
}

QImage decodeImageFileScaled(const QString &path, QSize box, ScaledFit fit)
{
    return readScaled(BoundedPicture::fromFile(path), box, fit);
}

bool fileHoldsImage(const QString &path)
{
    return BoundedPicture::fromFile(path).isPicture();
}

} // namespace orvane::media
