/*
 * Signs a desktop in through a QR code approved from a device that already has a session. qrCreate
 * gives the desktop a public id and a private poll token; qrApprove opens a session for the
 * approving account and parks its token in the auth_qr row; qrPoll hands that token over once. The
 * row goes from pending to approved to claimed, while expiry is worked out from expires_at and
 * never stored as a status.
 */
#include "devserver/server/auth_holds.h"
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/dev_router.h"
#include "devserver/server/dev_secrets.h"
#include "devserver/server/dev_sessions.h"
#include "devserver/server/routes_auth_common.h"

#include "core/base/time_source.h"

#include <QRegularExpression>

namespace orvane {

namespace {

// Limits the time to approve; an approved token can still be collected afterwards.
constexpr qint64 kQrLifetimeSeconds = 120;

// Whole seconds, as in created_at and expires_at.
qint64 qrNow(const DevContext &c) { return c.clock.nowMicros() / 1'000'000; }

// Takes the id from the path and refuses anything of the wrong shape before a query runs. An
// absent argument reads as an empty string and fails the minimum length of 16.
QString qrIdArg(const DevRequest &r)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_-]{16,80}$"));
    if (!valid.match(r.args.value(0)).hasMatch())
        throw DevRefusal(400, AuthText::kQrGone);
    return r.args.value(0);
}

// The platform and device name describe the desktop; they wait in the row until qrApprove opens
// the session under them.
DevReply qrCreate(DevContext &c, DevRequest &r)
{
    const QString platform = r.optionalText("platform").value_or(QStringLiteral("windows")).trimmed();
    const QString deviceName = r.optionalText("device_name").value_or(QString()).trimmed().left(64);
    if (platform.isEmpty() || platform.size() > 32)
        throw DevRefusal(400, kDevBadParameterText);
    const QString qrId = devRandomToken(24);
    // The id is meant to be seen by the approving device, so it must not be enough to collect the
    // session. This second secret stays with the desktop, and only its hash is stored.
    const QString pollToken = devRandomToken(32);
    const qint64 now = qrNow(c);
    DevDatabase::Transaction tx(c.db);
    // Old rows are cleared whenever a new one is made, an hour after they expire: at 10000, rows
    // with expires_at below 6400 go. An approved token nobody collected goes with its row.
    c.db.run(QStringLiteral("DELETE FROM auth_qr WHERE expires_at < ?"), {now - 3600});
    c.db.run(QStringLiteral("INSERT INTO auth_qr(qr_id, poll_hash, platform, device_name, status, created_at, expires_at) "
                            "VALUES(?, ?, ?, ?, 'pending', ?, ?)"),
             {qrId, devSecretHash(pollToken), platform, deviceName, now, now + kQrLifetimeSeconds});
    tx.commit();
    // No address of our own: the client draws the web sign-in form from the id.
    return DevReply::ok(Json{{"qr_id", utf8(qrId)}, {"qr_url", ""}, {"poll_token", utf8(pollToken)},
                             {"expires_in", kQrLifetimeSeconds}});
}

// An unknown id, an absent poll token and a wrong one all get the same 404, so the reply does not
// show whether the id exists.
DevReply qrPoll(DevContext &c, DevRequest &r)
{
    const QString qrId = qrIdArg(r);
    const QString pollToken = QString::fromUtf8(r.header("x-qr-poll-token").trimmed());
    DevDatabase::Transaction tx(c.db);
    QSqlQuery q = c.db.run(QStringLiteral("SELECT poll_hash, status, accid, token, expires_at FROM auth_qr WHERE qr_id = ?"),
                           {qrId});
    // Only the desktop that created the session may see its token.
    if (!q.next() || pollToken.isEmpty() || devSecretHash(pollToken) != q.value(0).toString())
        return DevReply::fail(404, 404, AuthText::kQrGone);
    const QString status = q.value(1).toString();
    const qint64 left = q.value(4).toLongLong() - qrNow(c);
    Json data{{"qr_id", utf8(qrId)}, {"expires_in", std::max<qint64>(left, 0)}};
    // Time left is not tested here: a session approved in its last second can still be picked up
    // by a later poll.
    if (status == QLatin1String("approved")) {
        const QString accid = q.value(2).toString();
        const auto account = c.accounts.byAccid(accid);
        data["status"] = "approved";
        data["accid"] = utf8(accid);
        data["email"] = utf8(account ? account->email : QString());
        // Must be copied before the update below empties the column.
        data["token"] = utf8(q.value(3).toString());
        data["token_claimed"] = false;
        // The token is handed out once; later polls see it claimed.
        c.db.run(QStringLiteral("UPDATE auth_qr SET status = 'claimed', token = '' WHERE qr_id = ?"), {qrId});
    } else if (status == QLatin1String("claimed")) {
        // The desktop still sees "approved", but with no token, account or address; if the first
        // reply was lost, it needs a new QR session.
        data["status"] = "approved";
        data["token_claimed"] = true;
    } else {
        // At exactly 0 seconds left it is still pending, matching the test in qrApprove.
        data["status"] = left < 0 ? "expired" : "pending";
    }
    // Commits the claim before the reply leaves, so a later poll cannot get the token again.
    tx.commit();
    return DevReply::ok(std::move(data));
}

// Needs a signed-in caller; r.account is the account the desktop will be signed in to.
DevReply qrApprove(DevContext &c, DevRequest &r)
{
    const QString qrId = qrIdArg(r);
    DevDatabase::Transaction tx(c.db);
    QSqlQuery q = c.db.run(QStringLiteral("SELECT status, accid, platform, device_name, expires_at FROM auth_qr "
                                          "WHERE qr_id = ?"),
                           {qrId});
    if (!q.next())
        return DevReply::fail(404, 404, AuthText::kQrGone);
    const QString status = q.value(0).toString();
    // Covers both approved and claimed rows. It comes before the expiry test, so a repeated
    // approval still succeeds after the time has run out.
    if (status != QLatin1String("pending")) {
        // Approving twice from the same account is harmless; another account never takes it over.
        if (q.value(1).toString() == r.account)
            return DevReply::ok();
        return DevReply::fail(409, 409, AuthText::kQrOtherAccount);
    }
    if (q.value(4).toLongLong() < qrNow(c))
        return DevReply::fail(410, 410, AuthText::kQrGone);
    const auto account = c.accounts.byAccid(r.account);
    if (!account)
        return DevReply::fail(404, 404, QStringLiteral("账号不存在"));
    // The same hold check as in password sign-in, so a held account cannot open a new session this
    // way.
    if (auto hold = authAccountHold(c, *account))
        return *hold;
    // The session carries the desktop's platform and name from the row, not those of the approving
    // device.
    const QString token = c.sessions.open(r.account, q.value(2).toString(), q.value(3).toString());
    // The token is kept readable because qrPoll has to return it; the claim erases it. Session and
    // row commit together, so an approval cannot leave one without the other.
    c.db.run(QStringLiteral("UPDATE auth_qr SET status = 'approved', accid = ?, token = ? WHERE qr_id = ?"),
             {r.account, token, qrId});
    tx.commit();
    c.log(QStringLiteral("QR sign-in approved by %1").arg(r.account));
    return DevReply::ok();
}

} // namespace

// Creates its own table before the routes. The "{}" in a path is the argument qrIdArg reads;
// create and poll are open, and only approval asks for a bearer token.
void addAuthQrRoutes(DevRouter &router, DevContext &context)
{
    // The token of an approved session waits here until the desktop's next poll takes it.
    context.db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS auth_qr(qr_id TEXT PRIMARY KEY, poll_hash TEXT NOT NULL, "
                                     "platform TEXT NOT NULL, device_name TEXT NOT NULL, status TEXT NOT NULL, "
                                     "accid TEXT NOT NULL DEFAULT '', token TEXT NOT NULL DEFAULT '', "
                                     "created_at INTEGER NOT NULL, expires_at INTEGER NOT NULL)"));
    DevContext *c = &context;
    router.add(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/qr-session"), DevAuth::None,
               [c](DevRequest &r) { return qrCreate(*c, r); });
    router.add(QStringLiteral("GET"), QStringLiteral("/api/v1/auth/qr-session/{}"), DevAuth::None,
               [c](DevRequest &r) { return qrPoll(*c, r); });
    router.add(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/qr-session/{}/approve"), DevAuth::Bearer,
               [c](DevRequest &r) { return qrApprove(*c, r); });
}

} // namespace orvane
