/*
 * Translates team exit kinds to and from lowercase words through one shared table, and builds exit
 * notices stamped with the clock's current microseconds. Since both directions scan that table, a
 * word written from a kind reads back as the same kind.
 */
#include "im/teams/team_exit_records.h"

#include <array>

namespace orvane {
namespace {

struct TeamExitKindNameEntry
{
    TeamExitKind kind;
    const char *name;
};

constexpr std::array<TeamExitKindNameEntry, 7> kTeamExitKindNames{{
    {TeamExitKind::Dissolved, "dissolved"},
    {TeamExitKind::Kicked, "kicked"},
    {TeamExitKind::Left, "left"},
    {TeamExitKind::Ended, "ended"},
    {TeamExitKind::Joined, "joined"},
    {TeamExitKind::Transferred, "transferred"},
    {TeamExitKind::Manager, "manager"},
}};

} // namespace

QString teamExitKindName(TeamExitKind kind)
{
    for (const auto &entry : kTeamExitKindNames) {
        if (entry.kind == kind)
            return QString::fromLatin1(entry.name);
    }
    // Reached only for a kind without a table row; the null string matches no row on the way back.
    return QString();
}

std::optional<TeamExitKind> teamExitKindFromName(const QString &name)
{
    for (const auto &entry : kTeamExitKindNames) {
        // The match is exact and case-sensitive: "kicked" is found, "Kicked" is not.
        if (name == QLatin1String(entry.name))
            return entry.kind;
    }
    return std::nullopt;
}

TeamExitNotice teamExitNoticeNow(const QString &teamId, TeamExitKind kind, const QString &name, const Clock &clock)
{
    return TeamExitNotice{teamId, kind, name, clock.nowMicros()};
}

} // namespace orvane
