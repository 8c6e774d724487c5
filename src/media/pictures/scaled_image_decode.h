#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>

namespace orvane::media {

// How a decoded image meets its box: inside it (thumbnails, stickers) or covering it (the
// avatar squares, cropped afterwards).
enum class ScaledFit { Inside, Cover };

// Decodes a picture through BoundedPicture (the kind told by its content, never by a name),
// turned upright, and scaled down while decoding so the result just meets `box` (never up).
// One whose header asks for too much (a decompression bomb) gives a null image without being
// inflated. Null for anything that is not a picture of the kinds read.
// Any thread.
QImage decodeImageScaled(const QByteArray &bytes, QSize box, ScaledFit fit);
QImage decodeImageFileScaled(const QString &path, QSize box, ScaledFit fit);

// The most pixels a picture may declare and still be decoded, whatever its format.
inline constexpr qint64 kImageDecodeMaxPixels = 100'000'000;

// Whether a picture may be decoded at all, judged from its header alone: at most
// kImageDecodeMaxPixels declared pixels; a JPEG that libjpeg cannot decode in one pass
// (progressive, separate scans) also keeps a coefficient buffer of the whole picture however
// small the output, so that buffer must fit Qt's allocation limit. `declared` is what the
// reader says (invalid when it cannot tell: the handler's own allocation limit then applies),
// `head` the file's first bytes (kJpegHeadBytes are enough). BoundedPicture asks it of every
// picture before decoding.
bool imageDecodeAllowed(QSize declared, QByteArrayView head);

// Whether the file's content is a picture of the kinds BoundedPicture reads (which may still
// refuse to decode it); only its header is read.
bool fileHoldsImage(const QString &path);

} // namespace orvane::media
