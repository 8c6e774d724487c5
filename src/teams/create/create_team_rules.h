#pragma once

#include "core/records/friend_records.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace orvane {

// The longest team name the server takes, in UTF-16 code units (as it counts).
inline constexpr int kTeamNameLimit = 30;

// The name of a new team: "与" + the first three non-blank friend names in picking order, joined
// by "、", + "的群聊"; "群聊" when no name is left. A name over the server's limit is cut before
// "的群聊", never inside a character, so the team can still be made.
QString autoTeamName(const QList<FriendInfo> &picked);

// The ids sent as members: in picking order, untrimmed, without blank ids and without the
// user's own id (the server adds its creator).
QStringList createTeamMemberIds(const QStringList &picked, const QString &selfAccid);

} // namespace orvane
