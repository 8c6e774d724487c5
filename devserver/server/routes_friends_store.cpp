/*
 * Creates the friend tables and answers the two relation lookups other routes rely on.
 */
#include "devserver/server/routes_friends_store.h"

#include "devserver/server/dev_database.h"

namespace orvane {

void ensureFriendTables(DevDatabase &db)
{
    // One row per side of a friendship: each side keeps its own remark and star.
    db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS friend_links (owner TEXT NOT NULL, peer TEXT NOT NULL, "
                             "remark TEXT, starred INTEGER NOT NULL DEFAULT 0, created_ms INTEGER NOT NULL, "
                             "PRIMARY KEY (owner, peer))"));
    // AUTOINCREMENT keeps ids growing and never reuses one, which the id cursor of the request
    // list depends on.
    db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS friend_requests (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                             "from_accid TEXT NOT NULL, to_accid TEXT NOT NULL, message TEXT, "
                             "status TEXT NOT NULL, created_ms INTEGER NOT NULL)"));
    db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS friend_blocks (owner TEXT NOT NULL, blocked TEXT NOT NULL, "
                             "created_ms INTEGER NOT NULL, PRIMARY KEY (owner, blocked))"));
}

bool devAreFriends(DevDatabase &db, const QString &a, const QString &b)
{
    // Reads only a's row, which is enough as long as both rows of a friendship are written and
    // deleted together.
    return db.scalar(QStringLiteral("SELECT 1 FROM friend_links WHERE owner = ? AND peer = ?"), {a, b}).has_value();
}

bool devHasBlocked(DevDatabase &db, const QString &owner, const QString &other)
{
    // One direction only: swapping the arguments asks a different question.
    return db.scalar(QStringLiteral("SELECT 1 FROM friend_blocks WHERE owner = ? AND blocked = ?"), {owner, other})
        .has_value();
}

} // namespace orvane
