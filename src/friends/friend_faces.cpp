/*
 * Turns an avatar path into the absolute address of its display-size picture, giving none when
 * either step yields nothing.
 */
#include "friends/friend_faces.h"

#include "core/api/core_client.h"
#include "core/records/friend_records.h"
#include "media/pictures/avatar_tiers.h"

namespace orvane {

std::optional<QString> friendFaceUrl(const CoreClient &client, const FriendInfo &person)
{
    return friendFaceUrl(client, person.avatarUrl);
}

std::optional<QString> friendFaceUrl(const CoreClient &client, const std::optional<QString> &avatarUrl)
{
    const std::optional<QString> display = avatarUrlFor(avatarUrl, AvatarSize::Display);
    // Checked before absoluteUrl, so that a blank path is never resolved against the client's
    // address.
    if (!display || display->trimmed().isEmpty())
        return std::nullopt;
    const QString absolute = client.absoluteUrl(*display);
    return absolute.isEmpty() ? std::nullopt : std::optional<QString>(absolute);
}

} // namespace orvane

#include "moc_friend_faces.cpp"
