#pragma once

#include <QString>
#include <optional>

namespace orvane {

class DevDatabase;

// A lock an administrator puts on a team: a banned team stays banned until lifted, a frozen
// one until its end (none: until lifted). Members of a locked team may read but not change it.
struct DevTeamLock
{
    enum class State { None, Banned, Frozen };
    State state = State::None;
    qint64 sinceMs = 0;
    std::optional<qint64> untilMs; // frozen only

    bool operator==(const DevTeamLock &) const = default;
};

void ensureTeamLockTable(DevDatabase &db);
// The lock in effect at `nowMs` (a freeze past its end is none).
DevTeamLock devTeamLock(DevDatabase &db, const QString &teamId, qint64 nowMs);
// State None lifts the lock.
void devSetTeamLock(DevDatabase &db, const QString &teamId, const DevTeamLock &lock);

} // namespace orvane
