/*
 * Turns a picture into the two JPEG squares of an avatar or into a PNG sticker. Encoded bytes are
 * decoded first and then take the same road as a ready image. Both squares are cut from one opaque
 * copy and encoded at falling quality until validateAvatarTiers accepts the pair.
 */
#include "media/pictures/avatar_encode.h"

#include "media/pictures/scaled_image_decode.h"

#include <QBuffer>
#include <QImage>

namespace orvane {
namespace {

QImage avatarSquare(const QImage &image, int side)
{
    // Expanding makes the shorter edge equal to side, so the cut drops only the overhang: 1000 by
    // 500 at side 640 becomes 1280 by 640 and loses 320 columns left and right.
    const QImage scaled = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - side) / 2, (scaled.height() - side) / 2, side, side);
}

QByteArray encodedAs(const QImage &image, const char *format, int quality)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        return {};
    return out;
}

} // namespace

std::optional<AvatarTiers> avatarTiersFromImageBytes(const QByteArray &bytes)
{
    // Decoded just large enough to cover the bigger square.
    return avatarTiersFromImage(media::decodeImageScaled(bytes, QSize(640, 640), media::ScaledFit::Cover));
}

std::optional<AvatarTiers> avatarTiersFromImage(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    // JPEG carries no alpha, so it is dropped once here for both squares.
    const QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    const QImage large = avatarSquare(opaque, 640);
    const QImage small = avatarSquare(opaque, 256);
    AvatarTiers tiers;
    for (const int quality : {85, 70, 55, 40}) {
        tiers = AvatarTiers{encodedAs(large, "JPEG", quality), encodedAs(small, "JPEG", quality)};
        if (!validateAvatarTiers(tiers))
            return tiers;
    }
    return tiers;
}

std::optional<StickerPng> stickerPngFromImage(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    const QByteArray png = encodedAs(image, "PNG", -1);
    if (png.isEmpty())
        return std::nullopt;
    return StickerPng{png, image.width(), image.height()};
}

} // namespace orvane
