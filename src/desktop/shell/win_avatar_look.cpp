/*
 * Turns an avatar request and a skin into finished drawing values. winAvatarLook() takes the fill
 * from winAvatarColour() and derives shape, ring, letter and picture address from its two
 * arguments.
 */
#include "desktop/shell/win_avatar_look.h"

#include "desktop/shell/win_skin_spec.h"
#include "core/records/team_directory_faces.h"

#include <array>

namespace orvane {

QRgb winAvatarColour(qint64 seed)
{
    static constexpr std::array<QRgb, 3> kColours = {0xFF2F6B49, 0xFF1B4430, 0xFF5FA878};
    // |seed| % 3 == |seed % 3| with truncating division, and this form cannot overflow on the
    // most negative hash.
    const qint64 remainder = seed % 3;
    // A seed of -7 leaves -1, so index 1, the second green.
    return kColours[std::size_t(remainder < 0 ? -remainder : remainder)];
}

WinAvatarLook winAvatarLook(const WinSkinSpec &skin, const WinAvatarSpec &spec)
{
    WinAvatarLook look;
    look.background = winAvatarColour(spec.seed);
    // Teams are tested first, so they stay square-cornered on skins with circular persons. A
    // person of size 40 there gets radius 20.
    if (spec.team)
        look.radius = skin.teamCornerRadius;
    else if (skin.circularPersons)
        look.radius = spec.size / 2;
    else
        look.radius = skin.personCornerRadius;

    // Soft skins ring highlighted teams and persons alike; skin c rings persons only.
    if (skin.softLook && spec.highlight) {
        look.borderWidth = 2;
        look.borderColour = kWinAvatarSoftRing;
    } else if (skin.id == WinSkinId::c && spec.highlight && !spec.team) {
        look.borderWidth = 1.5;
        look.borderColour = kWinAvatarPlainRing;
    }

    look.letter = avatarMark(spec.name, QStringLiteral("欧"));
    look.letterSize = 0.4 * spec.size;
    if (spec.imageUrl) {
        const QString url = spec.imageUrl->trimmed();
        if (!url.isEmpty())
            look.pictureUrl = url;
    }
    return look;
}

} // namespace orvane
