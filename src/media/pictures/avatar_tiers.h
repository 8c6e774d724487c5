#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace orvane {

// Which square variant of an avatar to show: the 256 pixel one on every list and card, the
// 640 pixel one on the large profile views.
enum class AvatarSize { Display, Hd };

// A new avatar as its two JPEG files; the 640 one is uploaded and becomes the avatar.
struct AvatarTiers
{
    QByteArray file640;
    QByteArray file256;
    bool operator==(const AvatarTiers &) const = default;
};

struct StickerEncoded
{
    QByteArray png;
    bool operator==(const StickerEncoded &) const = default;
};

inline constexpr qsizetype kAvatarTierMaxBytes = 204800;

// The address of the wanted variant: server-relative paths switch between ".256." and
// ".640." before "jpg" or "webp"; absolute URLs are never rewritten. None for a blank value.
std::optional<QString> avatarUrlFor(const std::optional<QString> &url, AvatarSize size);

// None when the pair may be uploaded, else the user text of the first rule it breaks.
std::optional<QString> validateAvatarTiers(const AvatarTiers &tiers);

// The native encoder's replies, a map as the channel delivers it; none when a field is
// missing, empty or of the wrong type.
std::optional<AvatarTiers> avatarTiersFromChannel(const QVariant &reply);
std::optional<StickerEncoded> stickerEncodedFromChannel(const QVariant &reply);

// Whether a picker's accept text asks for images (the photo picker then opens instead of
// the file picker). Any document type listed wins over the image types.
bool isImageAccept(const std::optional<QString> &accept);

} // namespace orvane
