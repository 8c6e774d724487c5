#pragma once

#include "media/media_limits.h"
#include "media/pictures/scaled_image_decode.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

class QIODevice;
class QImageReader;

namespace orvane::media {

// The kinds of picture the program decodes: what chats, moments and favourites carry.
enum class PictureKind { jpeg, png, gif, webp, bmp };

// The kind the bytes start with, told by its signature; none for any other content. Other
// formats an installed image plugin could read (SVG, TIFF, icons, …) are never decoded.
std::optional<PictureKind> pictureKindOf(QByteArrayView head);

// One picture from bytes or a file, for one decode: the only place the program makes a
// QImageReader. Opening reads the header alone; the picture may be decoded only when it is one
// of the kinds, declares its size, and imageDecodeAllowed lets that size through (so a few
// hundred bytes claiming a huge picture are refused before they cost memory). Every decode also
// stays within the toolkit's allocation limit. Any thread; one object per thread.
class BoundedPicture
{
public:
    static BoundedPicture fromBytes(const QByteArray &bytes);
    // Regular files only: a device or a pipe is never read.
    static BoundedPicture fromFile(const QString &path);

    BoundedPicture(BoundedPicture &&) noexcept;
    BoundedPicture &operator=(BoundedPicture &&) noexcept;
    ~BoundedPicture();

    // One of the kinds, whose header its handler reads; it may still be refused.
    bool isPicture() const { return recognised_; }
    bool allowed() const { return allowed_; }
    std::optional<PictureKind> kind() const { return kind_; }
    // The size as stored, and as shown (turned upright by its orientation); invalid when it
    // may not be decoded.
    QSize storedSize() const { return allowed_ ? stored_ : QSize(); }
    QSize size() const;

    // Decodes it, upright, at `scaled` (as shown) where that is smaller than its own size
    // (never larger: then at its own size), else whole. A handler that cannot scale while
    // decoding is scaled afterwards. Null when it may not be decoded, on a second call, or
    // when the data fails.
    QImage read(QSize scaled = {});
    // Decodes it cropped to fill an edge-by-edge square, reading no more pixels than the square
    // needs where the format allows; a picture smaller than the square is scaled up to fill it.
    QImage readFilledSquare(int edge);

private:
    explicit BoundedPicture(std::unique_ptr<QIODevice> device);

    std::unique_ptr<QIODevice> device_;
    std::unique_ptr<QImageReader> reader_;
    std::optional<PictureKind> kind_;
    QSize stored_;
    bool turned_ = false;
    bool recognised_ = false;
    bool allowed_ = false;
};

// Pictures shown on their own (a favourite, a notice's or a moment's picture) are decoded at
// most this large a side.
inline constexpr int kShownPictureMaxEdge = 4096;

// No picture the user picks is decoded when its header claims more pixels than this.
inline constexpr qint64 kBoundedPictureMaxPixels = qint64(8192) * 8192;

// Whether the bytes are a picture BoundedPicture may decode whose header claims at most
// kBoundedPictureMaxPixels. Only the header is read.
bool pictureHeaderWithinBounds(const QByteArray &bytes);

// decodeImageScaled for bytes that pass the check above and are at most `maxBytes` long;
// a null image otherwise. Any thread.
QImage decodeBoundedPicture(const QByteArray &bytes, QSize box, ScaledFit fit,
                            qint64 maxBytes = kOriginalImageMaxBytes);

} // namespace orvane::media
