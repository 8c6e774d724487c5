/*
 * Decides what counts as a team number, which joined teams match a search and how their count is
 * worded.
 */
#include "teams/directory/team_directory_rules.h"

namespace orvane {

bool looksLikeTeamId(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The length is taken after trimming: " 12345 " passes, 21 digits do not.
    if (trimmed.isEmpty() || trimmed.size() > 20)
        return false;
    // Only ASCII digits: other scripts' digits are no team number.
    for (const QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QList<TeamDirectoryEntry> filterJoinedTeams(const QList<TeamDirectoryEntry> &entries, const QString &query)
{
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return entries;
    QList<TeamDirectoryEntry> kept;
    for (const TeamDirectoryEntry &entry : entries) {
        // Example: the query " 12 " keeps a team named "Room 12" and also one with the id 4123.
        if (entry.name.toLower().contains(needle) || entry.teamId.toLower().contains(needle))
            kept.append(entry);
    }
    return kept;
}

QString teamDirectoryCountText(int count)
{
    return QStringLiteral("共 ") + QString::number(count) + QStringLiteral(" 个群聊");
}

} // namespace orvane
