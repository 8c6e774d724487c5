#include "media/pictures/bounded_picture.h"

#include <QBuffer>
#include <QImageReader>

namespace orvane::media {

bool pictureHeaderWithinBounds(const QByteArray &bytes, UnsizedPicture unsized)
{
    if (bytes.isEmpty())
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return false;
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
    if (bytes.size() > maxBytes || !pictureHeaderWithinBounds(bytes, unsized))
        return {};
    return decodeImageScaled(bytes, box, fit);
}

} // namespace orvane::media
