/*
 * Decides whether an account is held and builds the refusal for it, in whole seconds of the
 * context's clock. Each failure is a row in auth_failures and the lock is worked out from those
 * rows on every call, so it ends by itself as they age, or at once when they are cleared. Bans and
 * administrator locks come from the account's own fields.
 */
#include "devserver/server/auth_holds.h"

#include "core/base/time_source.h"
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/routes_auth_common.h"

#include <QDateTime>

namespace orvane {

namespace {

qint64 holdNow(const DevContext &c) { return c.clock.nowMicros() / 1'000'000; }

DevReply holdLocked(const QString &reason, qint64 until)
{
    return DevReply::fail(403, "USER_LOCKED", reason, Json{{"reason", utf8(reason)}, {"expires_at", utf8(authIsoTime(until))}});
}

} // namespace

QString authIsoTime(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

std::optional<DevReply> authFailureLock(DevContext &c, const QString &accid)
{
    // With failures at 100, 200, 300, 400 and 500, OFFSET 4 picks the one at 100, so the lock ends
    // at 100 + 900 = 1000. With only four there is no row and no lock.
    const qint64 now = holdNow(c);
    // The lock lasts until the oldest of the last five failures leaves the window.
    QSqlQuery q = c.db.run(QStringLiteral("SELECT at FROM auth_failures WHERE accid = ? AND at > ? ORDER BY at DESC "
                                          "LIMIT 1 OFFSET ?"),
                           {accid, now - kAuthLockWindowSeconds, kAuthLockAfterFailures - 1});
    if (!q.next())
        return std::nullopt;
    return holdLocked(AuthText::kLocked, q.value(0).toLongLong() + kAuthLockWindowSeconds);
}

void authNoteFailure(DevContext &c, const QString &accid)
{
    c.db.run(QStringLiteral("INSERT INTO auth_failures(accid, at) VALUES(?, ?)"), {accid, holdNow(c)});
}

void authClearFailures(DevContext &c, const QString &accid)
{
    c.db.run(QStringLiteral("DELETE FROM auth_failures WHERE accid = ?"), {accid});
}

std::optional<DevReply> authAccountHold(DevContext &c, const DevAccount &account)
{
    // The ban goes first, so an account both banned and locked answers USER_BANNED.
    if (account.banned) {
        const QString reason = account.banReason.isEmpty() ? AuthText::kBanned : account.banReason;
        return DevReply::fail(403, "USER_BANNED", reason, Json{{"reason", utf8(reason)}, {"accid", utf8(account.accid)}});
    }
    // A lock that has run out needs no clearing, and 0 means none.
    if (account.lockedUntil > holdNow(c))
        return holdLocked(account.lockReason.isEmpty() ? AuthText::kAdminLocked : account.lockReason, account.lockedUntil);
    return std::nullopt;
}

} // namespace orvane
