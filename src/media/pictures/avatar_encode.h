#pragma once

#include "media/pictures/avatar_tiers.h"

#include <QByteArray>
#include <QImage>
#include <optional>

namespace orvane {

// The centred 640 and 256 pixel squares of an image as JPEG, at the first quality of 85, 70,
// 55 and 40 whose pair passes the upload rules, else the pair at 40. The image is decoded
// scaled (a decompression bomb gives none). None for empty bytes or data no image decoder
// recognises. Any thread.
std::optional<AvatarTiers> avatarTiersFromImageBytes(const QByteArray &bytes);
// The same from an image already decoded; none for a null image.
std::optional<AvatarTiers> avatarTiersFromImage(const QImage &image);

// The longest edge of a sticker made from a photo.
inline constexpr int kStickerMaxEdge = 512;

// A sticker made from a decoded image (decode it to fit 512 by 512): PNG, transparency kept, with
// its pixel size. None for a null image.
struct StickerPng
{
    QByteArray png;
    int width = 0;
    int height = 0;
};
std::optional<StickerPng> stickerPngFromImage(const QImage &image);

} // namespace orvane
