#pragma once

#include "core/base/time_source.h"

#include <QString>
#include <optional>

namespace orvane {

// How a team left the user's view (the first four) or what happened in it (the last three).
enum class TeamExitKind { Dissolved, Kicked, Left, Ended, Joined, Transferred, Manager };

// "dissolved", "kicked", "left", "ended", "joined", "transferred", "manager".
QString teamExitKindName(TeamExitKind kind);
std::optional<TeamExitKind> teamExitKindFromName(const QString &name);

// One team exit event; the team id is as received.
struct TeamExitNotice
{
    QString teamId;
    TeamExitKind kind = TeamExitKind::Ended;
    QString name; // the team's title, may be empty
    Instant at = 0;

    bool operator==(const TeamExitNotice &) const = default;
};

// A notice dated now.
TeamExitNotice teamExitNoticeNow(const QString &teamId, TeamExitKind kind, const QString &name,
                                 const Clock &clock = systemClock());

// One line of the team history of the exit ledger.
struct TeamHistoryEntry
{
    QString teamId; // canonical
    TeamExitKind kind = TeamExitKind::Ended;
    QString name;   // cleaned, never empty once in the ledger
    Instant time = 0;

    bool operator==(const TeamHistoryEntry &) const = default;
};

} // namespace orvane
