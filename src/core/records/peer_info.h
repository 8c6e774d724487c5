#pragma once

#include "core/base/json.h"
#include "core/records/team_lock.h"
#include "core/base/time_source.h"

#include <QString>
#include <optional>

namespace orvane {

// The other side of a conversation: one person ("p2p") or a team ("team").
struct PeerInfo
{
    QString convType = QStringLiteral("p2p");
    QString accid; // empty for a team
    std::optional<QString> nickname;
    std::optional<QString> avatarUrl;
    std::optional<QString> teamId; // normalised team id token
    std::optional<QString> name;   // team name
    std::optional<int> memberCount;
    std::optional<QString> status; // "normal", "banned", "frozen" or "deleted"
    qint64 banStatus = 0;          // 1: banned
    bool frozen = false;
    std::optional<Instant> frozenAt;
    std::optional<Instant> frozenUntil;

    bool isTeam() const { return convType == QLatin1String("team"); }
    TeamLockState teamLock() const;
    // The team's name or "群聊"; the person's nickname or "用户" when it only repeats the id.
    QString title() const;

    bool operator==(const PeerInfo &) const = default;
};

// The peer object of a conversation row, with the conversation type the caller found.
PeerInfo parsePeerInfo(const Json &map, const QString &convType);

} // namespace orvane
