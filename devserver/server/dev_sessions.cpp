/*
 * Keeps sign-in sessions as database rows found by the hash of their token, with times in whole
 * seconds. Opening a session marks the account's earlier ones on that platform as replaced, and
 * checking a token reads that mark and the expiry to reach a verdict. The plain token leaves only
 * through the answer of open(), so it cannot be looked up again later.
 */
#include "devserver/server/dev_sessions.h"

#include "core/base/time_source.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/dev_secrets.h"

namespace orvane {

DevSessions::DevSessions(DevDatabase &db, const Clock &clock) : db_(db), clock_(clock)
{
    db_.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS auth_sessions(token_hash TEXT PRIMARY KEY, "
                              "accid TEXT NOT NULL, platform TEXT NOT NULL, device_name TEXT NOT NULL, "
                              "created_at INTEGER NOT NULL, expires_at INTEGER NOT NULL, "
                              "replaced INTEGER NOT NULL DEFAULT 0)"));
    // Serves the update in open(), which searches by account and platform.
    db_.ensure(QStringLiteral("CREATE INDEX IF NOT EXISTS auth_sessions_account ON auth_sessions(accid, platform)"));
}

QString DevSessions::open(const QString &accid, const QString &platform, const QString &deviceName)
{
    const qint64 now = clock_.nowMicros() / 1'000'000;
    // Sessions replaced long ago are forgotten; recent ones still answer SESSION_REPLACED.
    db_.run(QStringLiteral("DELETE FROM auth_sessions WHERE expires_at < ?"), {now});
    // Must run before the insert, or the new session would mark itself as replaced.
    db_.run(QStringLiteral("UPDATE auth_sessions SET replaced = 1 WHERE accid = ? AND platform = ?"), {accid, platform});
    const QString token = devRandomToken();
    db_.run(QStringLiteral("INSERT INTO auth_sessions(token_hash, accid, platform, device_name, created_at, expires_at) "
                           "VALUES(?, ?, ?, ?, ?, ?)"),
            {devSecretHash(token), accid, platform, deviceName, now, now + kLifetimeSeconds});
    return token;
}

DevSessionCheck DevSessions::check(const QString &token) const
{
    QSqlQuery q = db_.run(QStringLiteral("SELECT accid, expires_at, replaced FROM auth_sessions WHERE token_hash = ?"),
                          {devSecretHash(token)});
    if (!q.next())
        return {};
    const QString accid = q.value(0).toString();
    // Tested before the expiry, so a replaced session keeps saying so until a later open() removes
    // its row.
    if (q.value(2).toInt() != 0)
        return {DevSessionCheck::Verdict::Replaced, accid};
    // The last second still counts: opened at 1,000, a session ends at 605,800, is live then and
    // expired at 605,801.
    if (q.value(1).toLongLong() < clock_.nowMicros() / 1'000'000)
        return {DevSessionCheck::Verdict::Expired, accid};
    return {DevSessionCheck::Verdict::Live, accid};
}

qint64 DevSessions::refresh(const QString &token)
{
    // The new end is counted from now, not added to the time left.
    db_.run(QStringLiteral("UPDATE auth_sessions SET expires_at = ? WHERE token_hash = ? AND replaced = 0"),
            {clock_.nowMicros() / 1'000'000 + kLifetimeSeconds, devSecretHash(token)});
    return kLifetimeSeconds;
}

void DevSessions::close(const QString &token)
{
    db_.run(QStringLiteral("DELETE FROM auth_sessions WHERE token_hash = ?"), {devSecretHash(token)});
}

} // namespace orvane
