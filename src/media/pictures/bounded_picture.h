#pragma once

#include "media/media_limits.h"
#include "media/pictures/scaled_image_decode.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace orvane::media {

// No picture the user picks is decoded when its header claims more pixels than this.
inline constexpr qint64 kBoundedPictureMaxPixels = qint64(8192) * 8192;

// What becomes of a picture whose header tells no size: the user's own picks go to the
// decoder's allocation limit; pictures from elsewhere (stickers) are refused.
enum class UnsizedPicture
{
    decoderDecides,
    refuse,
};

// Whether the bytes start like a picture Qt reads, whose header claims at most
// kBoundedPictureMaxPixels and passes imageDecodeAllowed. Only the header is read.
bool pictureHeaderWithinBounds(const QByteArray &bytes, UnsizedPicture unsized = UnsizedPicture::decoderDecides);

// decodeImageScaled for bytes that pass the checks above and are at most `maxBytes` long;
// a null image otherwise. Any thread.
QImage decodeBoundedPicture(const QByteArray &bytes, QSize box, ScaledFit fit,
                            qint64 maxBytes = kOriginalImageMaxBytes,
                            UnsizedPicture unsized = UnsizedPicture::decoderDecides);

} // namespace orvane::media
