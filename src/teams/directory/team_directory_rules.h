#pragma once

#include "im/teams/team_directory.h"

#include <QList>
#include <QString>

namespace orvane {

// Whether the text, trimmed, is a team number: 1 to 20 decimal digits.
bool looksLikeTeamId(const QString &text);

// The entries whose name or team id contains the trimmed query, ignoring case, in their order;
// all of them for a blank query.
QList<TeamDirectoryEntry> filterJoinedTeams(const QList<TeamDirectoryEntry> &entries, const QString &query);

// "共 n 个群聊".
QString teamDirectoryCountText(int count);

} // namespace orvane
