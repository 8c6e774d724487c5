#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace orvane::media {

// How a decoded image meets its box: inside it (thumbnails, stickers) or covering it (the
// avatar squares, cropped afterwards).
enum class ScaledFit { Inside, Cover };

// Decodes an image, the format told by its content (never by a name), turned upright, and
// scaled down while decoding so the result just meets `box` (never up). Qt's allocation
// limit applies to the whole picture as declared: one that declares a huge size (a
// decompression bomb) gives a null image without being inflated. Null for anything that is
// not a readable image.
// Any thread.
QImage decodeImageScaled(const QByteArray &bytes, QSize box, ScaledFit fit);
QImage decodeImageFileScaled(const QString &path, QSize box, ScaledFit fit);

// Whether a picture that declares `full` (in `format`, as the reader names it) may be decoded
// at all: scaling does not keep every handler within Qt's allocation limit, so the declared size
// is held to it first. An unknown size is left to the handler.
bool imageWithinAllocationLimit(QSize full, const QByteArray &format);

// Whether the file's content is an image Qt can read; only its header is looked at.
bool fileHoldsImage(const QString &path);

} // namespace orvane::media
