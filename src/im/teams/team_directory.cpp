/*
 * Builds a directory entry from an IM team and, when there is one, the server's profile, choosing
 * a source for each field separately, and sorts finished entries by name. The name has a fixed
 * last resort, while the avatar may stay unset.
 */
#include "im/teams/team_directory.h"

#include <algorithm>

namespace orvane {

TeamDirectoryEntry teamDirectoryEntryOf(const NimTeam &team, const std::optional<TeamProfile> &profile,
                                        const AddressResolver &absoluteUrl)
{
    TeamDirectoryEntry entry;
    entry.teamId = team.teamId;
    if (!team.name.isEmpty())
        entry.name = team.name;
    else if (profile && !profile->name.isEmpty())
        entry.name = profile->name;
    else
        entry.name = QStringLiteral("群聊");
    entry.memberCount = team.memberCount;
    entry.conversationType = team.teamType == NimTeamType::Super ? 3 : 2;
    if (team.avatar && !team.avatar->trimmed().isEmpty())
        entry.avatarUrl = team.avatar;
    else if (profile)
        entry.avatarUrl = profile->avatarUrl;
    // teamAvatarFaces uses this name just when there are no members to draw, as without a profile;
    // a team without an IM name then gets the mark 群.
    const QString faceName = team.name.isEmpty() ? QStringLiteral("群") : team.name;
    entry.faces = teamAvatarFaces(absoluteUrl, faceName, profile ? profile->members : QList<TeamMemberInfo>());
    entry.conversationId = profile ? profile->conversationId : 0;
    return entry;
}

void sortTeamDirectory(QList<TeamDirectoryEntry> &entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TeamDirectoryEntry &a, const TeamDirectoryEntry &b) { return a.name < b.name; });
}

} // namespace orvane
