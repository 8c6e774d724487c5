#include "media/scaled_image_decode.h"

#include <QBuffer>
#include <QImageReader>

namespace orvane::media {
namespace {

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
    const QSize full = reader.size();
    if (!imageWithinAllocationLimit(full, reader.format()))
        return {};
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

// Qt checks its allocation limit against the image it allocates; asked for a scaled size,
// some handlers (PNG) then stream the whole picture through a row buffer instead, so a bomb
// would still be inflated in full. The declared size is held to the limit here first. JPEG
// alone decodes at an eighth per side in libjpeg, so it may declare up to 64 times as much.
bool imageWithinAllocationLimit(QSize full, const QByteArray &format)
{
    if (!full.isValid())
        return true; // unknown until decoded: the handler's own check applies
    const int limitMiB = QImageReader::allocationLimit();
    if (limitMiB <= 0)
        return true;
    const qint64 decoded = qint64(full.width()) * full.height() * 4;
    const qint64 allowed = qint64(limitMiB) * 1024 * 1024 * (format == "jpeg" ? 64 : 1);
    return decoded <= allowed;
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
