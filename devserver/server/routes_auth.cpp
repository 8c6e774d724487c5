/*
 * Signs accounts in with a password and, where the account asks for it, an e-mailed code for a new
 * device. authLogin runs its checks in a fixed order and opens a session only when all have
 * passed; authDeviceCheck keeps the pending code in auth_flows, and authLoginSession lets the
 * waiting client follow that row by its action id. Small routes for session refresh, logout, the
 * IM token, ban appeals and client event reports sit beside them. addAuthRoutes creates the tables
 * first and then registers the routes, including those of the e-mail flow and QR files, which
 * share the same context.
 */
#include "devserver/server/auth_holds.h"
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/dev_router.h"
#include "devserver/server/dev_routes.h"
#include "devserver/server/dev_secrets.h"
#include "devserver/server/dev_sessions.h"
#include "devserver/server/routes_auth_common.h"

#include "core/base/time_source.h"

#include <QRandomGenerator>

namespace orvane {

namespace {

// A new sign-in code may be mailed for one account once a minute.
constexpr qint64 kAuthDeviceResendSeconds = 60;
// Counted in UTF-16 code units after trimming; the refusal text in authBanAppeal repeats this
// number, so change both together.
constexpr qsizetype kAuthAppealNoteLimit = 1000;
// Exactly 500 events pass, 501 are refused.
constexpr qsizetype kAuthClientEventsLimit = 500;

// Whole seconds, rounded down: 1'999'999 microseconds give 1. The time columns of the auth tables
// use this unit, so compare them only with this value.
qint64 authNow(const DevContext &c) { return c.clock.nowMicros() / 1'000'000; }

// A sign-in from a device the account has not used yet, on an account that asks for it,
// waits for the e-mailed code (or for an administrator to release it).
std::optional<DevReply> authDeviceCheck(DevContext &c, const DevAccount &account, const QString &deviceId,
                                    const QString &code)
{
    // No reply means the sign-in may go on. Without device verification a code sent along is
    // ignored.
    if (!account.deviceVerification)
        return std::nullopt;
    // An empty device id never counts as known, so such a client has to pass the code step at
    // every sign-in.
    if (!deviceId.isEmpty()
        && c.db.scalar(QStringLiteral("SELECT 1 FROM auth_devices WHERE accid = ? AND device_id = ?"),
                       {account.accid, deviceId}))
        return std::nullopt;
    // One clock reading serves the whole check, so the expiry test, the resend limit and the new
    // row agree with each other.
    const qint64 now = authNow(c);
    // Only the newest pending row for this account and device matters. Rows already done or
    // expired are left out, which is what makes a code work only once.
    QSqlQuery q = c.db.run(QStringLiteral("SELECT action_id, code_hash, code_expires_at, attempts, released, released_until "
                                          "FROM auth_flows WHERE kind = 'login' AND accid = ? AND device_id = ? "
                                          "AND state = 'pending' ORDER BY created_at DESC LIMIT 1"),
                           {account.accid, deviceId});
    if (q.next()) {
        const qint64 actionId = q.value(0).toLongLong();
        // A live release lets the sign-in through with no code at all, even when the code has
        // expired or its tries are used up.
        const bool released = q.value(4).toInt() != 0 && q.value(5).toLongLong() >= now;
        // The expiry second itself still counts: a code issued at 1000 expires at 1600, works at
        // 1600 and fails at 1601. Five counted wrong tries end it early, even for the right code.
        const bool fresh = q.value(2).toLongLong() >= now && q.value(3).toInt() < kAuthCodeTries;
        if (released || (!code.isEmpty() && fresh && devSecretHash(code.trimmed()) == q.value(1).toString())) {
            // Closing the row and remembering the device belong to the caller's transaction, so
            // they last only if authLogin gets as far as its commit.
            c.db.run(QStringLiteral("UPDATE auth_flows SET state = 'done' WHERE action_id = ?"), {actionId});
            // The same device may already be listed, hence OR IGNORE; the primary key over both
            // columns prevents a second row.
            if (!deviceId.isEmpty())
                c.db.run(QStringLiteral("INSERT OR IGNORE INTO auth_devices(accid, device_id, created_at) VALUES(?, ?, ?)"),
                         {account.accid, deviceId, now});
            return std::nullopt;
        }
        // With a pending row but no code in the request, control falls through to issuing a new
        // code, subject to the resend limit below.
        if (!code.isEmpty()) {
            c.db.run(QStringLiteral("UPDATE auth_flows SET attempts = attempts + 1 WHERE action_id = ?"), {actionId});
            // Guessing codes with a known password is guessing all the same.
            authNoteFailure(c, account.accid);
            // The row was read before the counter was raised. The fifth wrong try reads 4 and is
            // told the code is wrong; the sixth reads 5 and is told there were too many.
            if (!fresh)
                return DevReply::fail(400, 400, q.value(3).toInt() >= kAuthCodeTries ? AuthText::kTooManyCodes
                                                                                      : AuthText::kCodeExpired);
            return DevReply::fail(400, 400, AuthText::kBadCode);
        }
    } else if (!code.isEmpty()) {
        // A code was sent but nothing is pending for this device, so no new code is issued; the
        // client must first sign in without one.
        return DevReply::fail(400, 400, AuthText::kNoCode);
    }
    // The limit covers the whole account, not one device, so changing the device id does not get
    // round it.
    const auto recent = c.db.scalar(QStringLiteral("SELECT max(created_at) FROM auth_flows WHERE kind = 'login' AND accid = ?"),
                                    {account.accid});
    // max() over no rows gives NULL, which must not be read as time 0. With the last code at 1000,
    // a request at 1059 is refused and one at 1060 passes.
    if (recent && !recent->isNull() && recent->toLongLong() + kAuthDeviceResendSeconds > now)
        return DevReply::fail(429, 429, AuthText::kTooFrequent);
    // A new code for this device; the earlier ones stop counting.
    c.db.run(QStringLiteral("UPDATE auth_flows SET state = 'expired' WHERE kind = 'login' AND accid = ? AND device_id = ? "
                            "AND state = 'pending'"),
             {account.accid, deviceId});
    // The upper bound stays below 2^53, so a client that reads JSON numbers as doubles still gets
    // the id exactly.
    const qint64 actionId = QRandomGenerator::system()->bounded(qint64(1'000'000'000), qint64(9'000'000'000'000'000));
    const QString fresh = devRandomDigits(6);
    c.db.run(QStringLiteral("INSERT INTO auth_flows(action_id, kind, email, accid, device_id, code_hash, code_expires_at, "
                            "state, created_at) VALUES(?, 'login', ?, ?, ?, ?, ?, 'pending', ?)"),
             {actionId, account.email, account.accid, deviceId, devSecretHash(fresh), now + kAuthCodeSeconds, now});
    // The plain code leaves the server only through this log line; the row holds its hash and the
    // reply does not mention it.
    c.log(QStringLiteral("mail to %1: sign-in code %2 (action %3, valid %4 s)")
              .arg(account.email, fresh)
              .arg(actionId)
              .arg(kAuthCodeSeconds));
    // The client either repeats the login with the code or follows the action id through
    // authLoginSession until the flow is released, then repeats it without one.
    return DevReply::fail(403, "CODE_DEVICE_VERIFY_REQUIRED", AuthText::kDeviceVerify,
                          Json{{"action_id", actionId}, {"masked_email", utf8(authMaskedEmail(account.email))},
                               {"code_expires_in", kAuthCodeSeconds}});
}

// Order of checks: account, failure lock, password, account hold, device. Each early return that
// must keep its writes commits first; the others have written nothing.
DevReply authLogin(DevContext &c, DevRequest &r)
{
    const QString email = r.requireText("email").trimmed().toLower();
    const QString password = r.requireText("password");
    const QString platform = r.optionalText("platform").value_or(QStringLiteral("windows")).trimmed();
    const QString deviceName = r.optionalText("device_name").value_or(QString()).trimmed().left(64);
    // Cut to 128 characters without an error. authDeviceCheck stores and compares the cut form, so
    // the cut must stay the same or known devices would be asked for a code again.
    const QString deviceId = r.optionalText("device_id").value_or(QString()).trimmed().left(128);
    const QString code = r.optionalText("code").value_or(QString());
    if (platform.isEmpty() || platform.size() > 32)
        throw DevRefusal(400, kDevBadParameterText);

    DevDatabase::Transaction tx(c.db);
    const auto account = c.accounts.byEmail(email);
    // An unknown address gets the same reply as a wrong password, so the reply does not tell which
    // of the two was wrong.
    if (!account)
        return DevReply::fail(400, 400, AuthText::kBadCredentials);
    // Tested before the password, so while the lock holds even the right password is refused.
    if (auto locked = authFailureLock(c, account->accid))
        return *locked;
    if (!c.accounts.checkPassword(account->accid, password)) {
        authNoteFailure(c, account->accid);
        // The sign-in fails, yet the failure just noted has to be kept, or the lock would never
        // build up.
        tx.commit();
        return DevReply::fail(400, 400, AuthText::kBadCredentials);
    }
    // Only someone who knows the password learns of a ban or an administrator's lock.
    if (auto hold = authAccountHold(c, *account))
        return *hold;
    if (auto hold = authDeviceCheck(c, *account, deviceId, code)) {
        tx.commit(); // the code just issued, or the wrong try just counted
        return *hold;
    }
    // Cleared only after the device check. Clearing right after the password would wipe the wrong
    // codes that authDeviceCheck counts as failures.
    authClearFailures(c, account->accid);
    const QString token = c.sessions.open(account->accid, platform, deviceName);
    tx.commit();
    c.log(QStringLiteral("%1 signed in on %2").arg(account->accid, platform));
    return DevReply::ok(Json{{"accid", utf8(account->accid)}, {"token", utf8(token)}, {"email", utf8(account->email)},
                             {"expires_in", DevSessions::kLifetimeSeconds}});
}

// Lets a client waiting on the device check see how its flow stands. It needs no session, only the
// action id, and shows the address masked.
DevReply authLoginSession(DevContext &c, DevRequest &r)
{
    const qint64 actionId = r.requireQueryInteger(QStringLiteral("action_id"));
    QSqlQuery q = c.db.run(QStringLiteral("SELECT state, released, code_expires_at, email, released_until FROM auth_flows "
                                          "WHERE action_id = ? AND kind = 'login'"),
                           {actionId});
    if (!q.next())
        return DevReply::fail(404, 404, AuthText::kFlowGone);
    // Negative once the code has expired; the reply shows 0 then. At exactly 0 the code still
    // works, in step with authDeviceCheck.
    const qint64 left = q.value(2).toLongLong() - authNow(c);
    QString state = q.value(0).toString();
    // Expiry by time is worked out for the reply only; the row stays pending, so a release can
    // still apply to it. The stored "done" is reported as "ready".
    if (state == QLatin1String("done"))
        state = QStringLiteral("ready");
    else if (state == QLatin1String("pending") && left < 0)
        state = QStringLiteral("expired");
    // The stored state is tested here, not the one reported. With a code expiring at 1600 and a
    // release until 2000, the reply at 1700 says "expired" with released true, and signing in
    // still works.
    const qint64 until = q.value(4).toLongLong();
    // A release outlasts the code it stands in for.
    const bool released = q.value(1).toInt() != 0 && until >= authNow(c) && q.value(0).toString() == QLatin1String("pending");
    return DevReply::ok(Json{{"state", utf8(state)}, {"released", released},
                             {"released_until", released ? Json(utf8(authIsoTime(until))) : Json()},
                             {"action_id", actionId}, {"code_expires_in", std::max<qint64>(left, 0)},
                             {"email", utf8(authMaskedEmail(q.value(3).toString()))}});
}

// With refresh=1 the credential is renewed by the same call a password reset makes; any other
// value, or none, asks for the token through imToken.
DevReply authNimToken(DevContext &c, DevRequest &r)
{
    const bool renew = r.queryText(QStringLiteral("refresh")) == QLatin1String("1");
    DevDatabase::Transaction tx(c.db);
    const QString token = renew ? c.accounts.renewImCredential(r.account) : c.accounts.imToken(r.account, false);
    tx.commit();
    return DevReply::ok(Json{{"accid", utf8(r.account)}, {"token", utf8(token)}});
}

// Open without a session, since a banned user cannot sign in. The account id may be left out, but
// one that is given must exist.
DevReply authBanAppeal(DevContext &c, DevRequest &r)
{
    const QString accid = r.optionalText("accid").value_or(QString()).trimmed();
    const QString note = r.requireText("note").trimmed();
    if (note.isEmpty() || note.size() > kAuthAppealNoteLimit)
        throw DevRefusal(400, QStringLiteral("申诉说明须为 1 到 1000 个字"));
    if (!accid.isEmpty() && !c.accounts.byAccid(accid))
        return DevReply::fail(404, 404, QStringLiteral("账号不存在"));
    const QString appealId = QStringLiteral("ap") + devRandomToken(12);
    DevDatabase::Transaction tx(c.db);
    c.db.run(QStringLiteral("INSERT INTO auth_appeals(appeal_id, accid, note, created_at) VALUES(?, ?, ?, ?)"),
             {appealId, accid, note, authNow(c)});
    tx.commit();
    c.log(QStringLiteral("ban appeal %1 for %2").arg(appealId, accid.isEmpty() ? QStringLiteral("(no account)") : accid));
    return DevReply::ok(Json{{"appeal_id", utf8(appealId)}});
}

// Checks the shape and number of the events and logs their size; the events themselves are not
// stored.
DevReply authClientEvents(DevContext &c, DevRequest &r)
{
    // The order of the tests matters: the key is looked up only once the body is known to be an
    // object.
    if (!r.body.is_object() || !r.body.contains("events") || !r.body["events"].is_array())
        throw DevRefusal(400, kDevBadParameterText);
    const Json &events = r.body["events"];
    if (qsizetype(events.size()) > kAuthClientEventsLimit)
        throw DevRefusal(413, QStringLiteral("事件过多"));
    // Only the size: the events may describe failures with account details in them.
    c.log(QStringLiteral("client events: %1 events, %2 bytes").arg(events.size()).arg(r.rawBody.size()));
    return DevReply::ok();
}

} // namespace

// Run once the context is complete: the database must be usable, and the tables must exist before
// a handler runs a query on them.
void addAuthRoutes(DevRouter &router, DevContext &context)
{
    DevDatabase &db = context.db;
    // One table for sign-in, registration and reset flows, told apart by kind. The state goes from
    // pending to ready or done, or to expired when a newer code replaces it.
    db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS auth_flows(action_id INTEGER PRIMARY KEY, kind TEXT NOT NULL, "
                             "email TEXT NOT NULL, nickname TEXT NOT NULL DEFAULT '', accid TEXT NOT NULL DEFAULT '', "
                             "device_id TEXT NOT NULL DEFAULT '', code_hash TEXT NOT NULL, "
                             "code_expires_at INTEGER NOT NULL, attempts INTEGER NOT NULL DEFAULT 0, "
                             "state TEXT NOT NULL, released INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL)"));
    // Until when an administrator's release of the flow holds (seconds since the epoch).
    db.ensureColumn(QStringLiteral("auth_flows"), QStringLiteral("released_until"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
    // The two-column key allows one device id under several accounts, each verified on its own.
    db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS auth_devices(accid TEXT NOT NULL, device_id TEXT NOT NULL, "
                             "created_at INTEGER NOT NULL, PRIMARY KEY(accid, device_id))"));
    // There is no key, so an account can have many rows, each with its own time.
    db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS auth_failures(accid TEXT NOT NULL, at INTEGER NOT NULL)"));
    db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS auth_appeals(appeal_id TEXT PRIMARY KEY, accid TEXT NOT NULL, "
                             "note TEXT NOT NULL, created_at INTEGER NOT NULL)"));

    // The handlers keep this pointer, so the context must outlive the router.
    DevContext *c = &context;
    router.add(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/login"), DevAuth::None,
               [c](DevRequest &r) { return authLogin(*c, r); });
    router.add(QStringLiteral("GET"), QStringLiteral("/api/v1/auth/login/session"), DevAuth::None,
               [c](DevRequest &r) { return authLoginSession(*c, r); });
    // The reply carries only the remaining seconds; the client goes on using the token it has.
    router.add(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/refresh"), DevAuth::Bearer, [c](DevRequest &r) {
        DevDatabase::Transaction tx(c->db);
        const qint64 seconds = c->sessions.refresh(r.token);
        tx.commit();
        return DevReply::ok(Json{{"expires_in", seconds}});
    });
    router.add(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/logout"), DevAuth::Bearer, [c](DevRequest &r) {
        DevDatabase::Transaction tx(c->db);
        c->sessions.close(r.token);
        tx.commit();
        return DevReply::ok();
    });
    router.add(QStringLiteral("GET"), QStringLiteral("/api/v1/auth/nim-token"), DevAuth::Bearer,
               [c](DevRequest &r) { return authNimToken(*c, r); });
    router.add(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/ban-appeals"), DevAuth::None,
               [c](DevRequest &r) { return authBanAppeal(*c, r); });
    router.add(QStringLiteral("POST"), QStringLiteral("/api/v1/client/events"), DevAuth::None,
               [c](DevRequest &r) { return authClientEvents(*c, r); });
    // These two come after the tables above because the flow routes use auth_flows without
    // creating it.
    addAuthFlowRoutes(router, context);
    addAuthQrRoutes(router, context);
}

} // namespace orvane
