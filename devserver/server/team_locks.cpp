/*
 * Keeps at most one lock row per team in teams_locks and converts it to and from DevTeamLock.
 * ensureTeamLockTable has to run before a lock is read or set. Expiry is judged on reading: a
 * freeze past its end reads as none, while its row stays until the next write for that team.
 */
#include "devserver/server/team_locks.h"

#include "devserver/server/dev_database.h"

#include <QSqlQuery>

namespace orvane {

namespace {
// Stored as text, so a look at the file says what it is.
QString devTeamLockText(DevTeamLock::State state)
{
    switch (state) {
    case DevTeamLock::State::Banned:
        return QStringLiteral("banned");
    case DevTeamLock::State::Frozen:
        return QStringLiteral("frozen");
    case DevTeamLock::State::None:
        break;
    }
    // This null text is not stored: devSetTeamLock deletes the row for None before it would ask
    // for a text.
    return QString();
}
} // namespace

void ensureTeamLockTable(DevDatabase &db)
{
    db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS teams_locks (team_id TEXT PRIMARY KEY, state TEXT NOT NULL, "
                             "since_ms INTEGER NOT NULL, until_ms INTEGER)"));
}

DevTeamLock devTeamLock(DevDatabase &db, const QString &teamId, qint64 nowMs)
{
    QSqlQuery query =
        db.run(QStringLiteral("SELECT state, since_ms, until_ms FROM teams_locks WHERE team_id = ?"), {teamId});
    DevTeamLock lock;
    if (!query.next())
        return lock;
    const QString state = query.value(0).toString();
    // A state text other than these two reads as no lock, with sinceMs and untilMs left at their
    // defaults.
    if (state == QLatin1String("banned"))
        lock.state = DevTeamLock::State::Banned;
    else if (state == QLatin1String("frozen"))
        lock.state = DevTeamLock::State::Frozen;
    else
        return lock;
    lock.sinceMs = query.value(1).toLongLong();
    // toLongLong would turn NULL into 0, an end long past, and a freeze without an end would lift
    // itself.
    if (!query.value(2).isNull())
        lock.untilMs = query.value(2).toLongLong();
    // The end is exclusive: with untilMs 5000 the team is frozen at nowMs 4999 and free at 5000.
    if (lock.state == DevTeamLock::State::Frozen && lock.untilMs && *lock.untilMs <= nowMs)
        return DevTeamLock{};
    return lock;
}

void devSetTeamLock(DevDatabase &db, const QString &teamId, const DevTeamLock &lock)
{
    if (lock.state == DevTeamLock::State::None) {
        db.run(QStringLiteral("DELETE FROM teams_locks WHERE team_id = ?"), {teamId});
        return;
    }
    // An end handed in with a ban is dropped here, so only a freeze is stored with one.
    const QVariant until = lock.state == DevTeamLock::State::Frozen && lock.untilMs ? QVariant(*lock.untilMs)
                                                                                     : QVariant();
    // team_id is the primary key, so a new lock replaces the earlier row whole, its since_ms
    // included.
    db.run(QStringLiteral("INSERT OR REPLACE INTO teams_locks (team_id, state, since_ms, until_ms) "
                          "VALUES (?, ?, ?, ?)"),
           {teamId, devTeamLockText(lock.state), lock.sinceMs, until});
}

} // namespace orvane
