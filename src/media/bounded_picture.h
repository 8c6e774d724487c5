#pragma once

#include "media/media_limits.h"
#include "media/scaled_image_decode.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

namespace orvane::media {

// No picture the user picks is decoded when its header claims more pixels than this.
inline constexpr qint64 kBoundedPictureMaxPixels = qint64(8192) * 8192;

// A file read with a ceiling: at most `maxBytes` are ever held.
struct BoundedFileRead
{
    QByteArray bytes;
    // The file's size on disk (or what was read when it grew meanwhile).
    qint64 size = 0;
    // Larger than the ceiling: nothing was kept.
    bool over = false;
};

// Reads the file at `path` in a background worker ("readFileBounded"), stopping past
// `maxBytes`. Fails with a Failure when it cannot be read.
QCoro::Task<BoundedFileRead> readFileBounded(QString path, qint64 maxBytes);
// The same read on the calling thread, for code already in a worker; none when unreadable.
std::optional<BoundedFileRead> readFileBoundedNow(const QString &path, qint64 maxBytes);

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
