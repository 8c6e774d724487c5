#pragma once

#include "core/records/team_profile.h"
#include "core/records/team_directory_faces.h"
#include "imsdk/nim_team.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// One joined team as the team directory and the forward-target picker list it.
struct TeamDirectoryEntry
{
    QString teamId;
    QString name;
    int memberCount = 0;
    int conversationType = 2; // 2 team, 3 super team
    std::optional<QString> avatarUrl;
    QList<TeamAvatarFace> faces;
    qint64 conversationId = 0; // the product server's conversation; 0 when unknown

    bool operator==(const TeamDirectoryEntry &) const = default;
};

// The entry of an IM team, completed from the product server's profile when it could be
// read: the IM name and avatar win, the profile fills what the IM side leaves empty.
TeamDirectoryEntry teamDirectoryEntryOf(const NimTeam &team, const std::optional<TeamProfile> &profile,
                                        const AddressResolver &absoluteUrl);

// By name in code-unit order; equal names keep their order.
void sortTeamDirectory(QList<TeamDirectoryEntry> &entries);

} // namespace orvane
