#include "media/pictures/bounded_picture.h"

#include "core/base/image_dimensions.h"
#include "media/pictures/jpeg_decode_cost.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace orvane::media {
namespace {

const char *pictureFormatName(PictureKind kind)
{
    switch (kind) {
    case PictureKind::jpeg: return "jpeg";
    case PictureKind::png: return "png";
    case PictureKind::gif: return "gif";
    case PictureKind::webp: return "webp";
    case PictureKind::bmp: return "bmp";
    }
    return "";
}

} // namespace

std::optional<PictureKind> pictureKindOf(QByteArrayView head)
{
    if (head.startsWith("\xFF\xD8\xFF"))
        return PictureKind::jpeg;
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return PictureKind::png;
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return PictureKind::gif;
    if (head.size() >= 12 && head.startsWith("RIFF") && head.sliced(8, 4) == QByteArrayView("WEBP"))
        return PictureKind::webp;
    if (head.startsWith("BM"))
        return PictureKind::bmp;
    return std::nullopt;
}

BoundedPicture BoundedPicture::fromBytes(const QByteArray &bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    return BoundedPicture(std::move(buffer));
}

BoundedPicture BoundedPicture::fromFile(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return BoundedPicture(nullptr);
    return BoundedPicture(std::make_unique<QFile>(path));
}

BoundedPicture::BoundedPicture(std::unique_ptr<QIODevice> device) : device_(std::move(device))
{
    if (!device_ || !device_->open(QIODevice::ReadOnly))
        return;
    const QByteArray head = device_->peek(kJpegHeadBytes);
    kind_ = pictureKindOf(head);
    if (!kind_)
        return;
    // The format is the one the signature named, and no other handler is tried: whatever else
    // is installed never sees outside bytes.
    reader_ = std::make_unique<QImageReader>(device_.get(), QByteArray(pictureFormatName(*kind_)));
    reader_->setAutoDetectImageFormat(false);
    reader_->setAutoTransform(true);
    if (!reader_->canRead())
        return;
    recognised_ = true;
    stored_ = reader_->size();
    // Qt names a GIF by its first frame but decodes it onto the whole logical screen, which
    // the header may declare far larger: the bound and the scaling go by what is decoded.
    if (*kind_ == PictureKind::gif) {
        if (const std::optional<ImageSize> screen = imageDimensions(head))
            stored_ = stored_.expandedTo(QSize(screen->width, screen->height));
    }
    // Without a declared size there is no telling what decoding it would allocate.
    if (!stored_.isValid() || stored_.isEmpty() || !imageDecodeAllowed(stored_, head))
        return;
    turned_ = reader_->transformation().testFlag(QImageIOHandler::TransformationRotate90);
    allowed_ = true;
}

BoundedPicture::BoundedPicture(BoundedPicture &&) noexcept = default;
BoundedPicture &BoundedPicture::operator=(BoundedPicture &&) noexcept = default;
BoundedPicture::~BoundedPicture() = default;

QSize BoundedPicture::size() const
{
    if (!allowed_)
        return {};
    return turned_ ? stored_.transposed() : stored_;
}

QImage BoundedPicture::read(QSize scaled)
{
    if (!allowed_)
        return {};
    allowed_ = false; // one decode: the reader has moved on
    const QSize shown = turned_ ? stored_.transposed() : stored_;
    const bool smaller = scaled.isValid() && !scaled.isEmpty() && scaled.width() <= shown.width() &&
                         scaled.height() <= shown.height() && scaled != shown;
    if (smaller)
        reader_->setScaledSize(turned_ ? scaled.transposed() : scaled);
    QImage image = reader_->read();
    if (image.isNull())
        return {};
    if (smaller && image.size() != scaled)
        image = image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A handler that decodes more than its header declared never hands the caller a picture
    // past the size it was promised.
    const QSize promised = smaller ? scaled : shown;
    if (image.width() > promised.width() || image.height() > promised.height())
        image = image.scaled(promised, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage BoundedPicture::readFilledSquare(int edge)
{
    const QSize full = size();
    if (!full.isValid() || edge <= 0)
        return {};
    QImage image = read(full.scaled(edge, edge, Qt::KeepAspectRatioByExpanding));
    if (image.isNull() || image.size() == QSize(edge, edge))
        return image;
    image = image.scaled(edge, edge, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return image.copy((image.width() - edge) / 2, (image.height() - edge) / 2, edge, edge);
}

bool pictureHeaderWithinBounds(const QByteArray &bytes)
{
    const BoundedPicture picture = BoundedPicture::fromBytes(bytes);
    return picture.allowed() &&
           qint64(picture.storedSize().width()) * picture.storedSize().height() <= kBoundedPictureMaxPixels;
}

QImage decodeBoundedPicture(const QByteArray &bytes, QSize box, ScaledFit fit, qint64 maxBytes)
{
    if (bytes.size() > maxBytes || !pictureHeaderWithinBounds(bytes))
        return {};
    return decodeImageScaled(bytes, box, fit);
}

} // namespace orvane::media
