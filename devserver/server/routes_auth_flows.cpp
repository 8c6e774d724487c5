/*
 * Runs registration and password reset as flows that prove control of an e-mail address. Begin
 * stores a pending row in auth_flows with the hash of a six-digit code, verify or an
 * administrator-released skip turns it ready, and complete creates the account or sets the
 * password and marks the row done. The client carries only the action id from step to step, and
 * may ask for the state in between. The steps are shared by both kinds, and the kind is part of
 * each lookup, so an id from one cannot be used in the other. Each changing step runs in one
 * transaction, and a refused step keeps its writes only where it commits before replying.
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

#include <QRandomGenerator>

namespace orvane {

namespace {

// A new code may be mailed to one address once a minute.
constexpr qint64 kFlowResendSeconds = 60;
// Nicknames are counted in UTF-16 code units, as the client's field counts them.
constexpr qsizetype kFlowNicknameMax = 64;

// Whole seconds, the unit of the time columns in auth_flows.
qint64 flowNow(const DevContext &c) { return c.clock.nowMicros() / 1'000'000; }

// A copy of one row as it was when read; later updates to the table do not show in it. authFlowOf
// fills it by position, so the order of the members is part of its contract.
struct DevAuthFlow
{
    // Comes from the caller's argument, not from the query.
    qint64 actionId = 0;
    QString email;
    QString nickname;
    // The plain code is not stored, so a code can be checked but not shown again.
    QString codeHash;
    // Seconds since the epoch; the code still works in this very second.
    qint64 codeExpiresAt = 0;
    // Wrong codes so far. At kAuthCodeTries the right code is refused too.
    int attempts = 0;
    QString state; // pending, ready (verified), done, expired
    bool released = false; // an administrator let it skip the e-mail code
    // Separate from codeExpiresAt: a release can outlast the code.
    qint64 releasedUntil = 0;

    // The release holds only for a flow still waiting for its code, and only for a while.
    bool releaseLive(qint64 now) const { return released && releasedUntil >= now && state == QLatin1String("pending"); }
};

// The flow of this kind under the id; a flow of another kind is as good as none.
DevAuthFlow authFlowOf(DevContext &c, const char *kind, qint64 actionId)
{
    // Keep this column list in step with the positions read below.
    QSqlQuery q = c.db.run(QStringLiteral("SELECT email, nickname, code_hash, code_expires_at, attempts, state, released, "
                                          "released_until FROM auth_flows WHERE action_id = ? AND kind = ?"),
                           {actionId, QString::fromLatin1(kind)});
    // Throwing here means callers always hold a real row and need no test for an empty flow.
    if (!q.next())
        throw DevRefusal(404, AuthText::kFlowGone);
    // Column n fills member n + 2 of the struct, counting members from one, because the action id
    // comes first: column 3, code_expires_at, lands in the fifth member. A new member in the
    // middle would shift the values after it.
    return {actionId, q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
            q.value(3).toLongLong(), q.value(4).toInt(), q.value(5).toString(), q.value(6).toInt() != 0,
            q.value(7).toLongLong()};
}

// Starts a flow inside the caller's transaction, and the caller must commit it. The address must
// already be normalized by authEmail, since the queries compare it as plain text.
DevReply authBeginFlow(DevContext &c, const char *kind, const QString &email, const QString &nickname,
                   const QString &deviceId)
{
    const qint64 now = flowNow(c);
    // The limit counts per kind and address, so a registration and a reset do not hold each other
    // up. It looks at rows in any state, so finishing a flow does not lift it early.
    const auto recent = c.db.scalar(QStringLiteral("SELECT max(created_at) FROM auth_flows WHERE kind = ? AND email = ?"),
                                    {QString::fromLatin1(kind), email});
    // No earlier row gives NULL, which means no limit. With a flow begun at 1000, a new one is
    // refused at 1059 and allowed at 1060.
    if (recent && !recent->isNull() && recent->toLongLong() + kFlowResendSeconds > now)
        return DevReply::fail(429, 429, AuthText::kTooFrequent);
    // Only the newest code may work, so older pending flows end here. A flow already verified is
    // ready, not pending, and can still be completed.
    c.db.run(QStringLiteral("UPDATE auth_flows SET state = 'expired' WHERE kind = ? AND email = ? AND state = 'pending'"),
             {QString::fromLatin1(kind), email});
    // The id is the only handle on the flow, since these routes need no session; it comes from the
    // system's random source and is not a counter.
    const qint64 actionId = QRandomGenerator::system()->bounded(qint64(1'000'000'000), qint64(9'000'000'000'000'000));
    const QString code = devRandomDigits(6);
    c.db.run(QStringLiteral("INSERT INTO auth_flows(action_id, kind, email, nickname, device_id, code_hash, "
                            "code_expires_at, state, created_at) VALUES(?, ?, ?, ?, ?, ?, ?, 'pending', ?)"),
             {actionId, QString::fromLatin1(kind), email, nickname, deviceId, devSecretHash(code),
              now + kAuthCodeSeconds, now});
    // There is no mail here: the code goes to the server's log.
    c.log(QStringLiteral("mail to %1: %2 code %3 (action %4, valid %5 s)")
              .arg(email, QString::fromLatin1(kind), code)
              .arg(actionId)
              .arg(kAuthCodeSeconds));
    // The address goes back in its normalized form, which may differ from what the user typed.
    return DevReply::ok(Json{{"action_id", actionId}, {"code_expires_in", kAuthCodeSeconds}, {"email", utf8(email)}});
}

// Checks the state, then the tries, then the expiry, and only then the code, so a spent or expired
// flow gives the same reply for a right code as for a wrong one.
DevReply authVerifyFlow(DevContext &c, const char *kind, DevRequest &r)
{
    const qint64 actionId = r.requireInteger("action_id");
    const QString code = r.requireText("code").trimmed();
    DevDatabase::Transaction tx(c.db);
    const DevAuthFlow flow = authFlowOf(c, kind, actionId);
    // A repeated verify, for example after a lost reply, succeeds without looking at the code
    // again.
    if (flow.state == QLatin1String("ready"))
        return DevReply::ok();
    if (flow.state != QLatin1String("pending"))
        return DevReply::fail(400, 400, AuthText::kFlowGone);
    // The fifth wrong code raises the count to 5 and is answered as a bad code; from the sixth
    // request on this reply is given and the count stays at 5.
    if (flow.attempts >= kAuthCodeTries)
        return DevReply::fail(429, 429, AuthText::kTooManyCodes);
    if (flow.codeExpiresAt < flowNow(c))
        return DevReply::fail(400, 400, AuthText::kCodeExpired);
    if (devSecretHash(code) != flow.codeHash) {
        c.db.run(QStringLiteral("UPDATE auth_flows SET attempts = attempts + 1 WHERE action_id = ?"), {actionId});
        // The try must be kept although the request fails; without this commit the limit on tries
        // would have no effect.
        tx.commit();
        return DevReply::fail(400, 400, AuthText::kBadCode);
    }
    // From here on the code's expiry no longer matters, as authReadyFlow tests the state alone.
    c.db.run(QStringLiteral("UPDATE auth_flows SET state = 'ready' WHERE action_id = ?"), {actionId});
    tx.commit();
    return DevReply::ok();
}

// A flow skips its e-mail code only when an administrator released it (by its action number,
// on the server's console or admin socket): anyone may start a reset for any address.
DevReply authSkipFlow(DevContext &c, const char *kind, DevRequest &r)
{
    const qint64 actionId = r.requireInteger("action_id");
    DevDatabase::Transaction tx(c.db);
    const DevAuthFlow flow = authFlowOf(c, kind, actionId);
    if (flow.state == QLatin1String("ready"))
        return DevReply::ok();
    if (flow.state != QLatin1String("pending"))
        return DevReply::fail(400, 400, AuthText::kFlowGone);
    // Neither the code's expiry nor the wrong tries are looked at, so a release also rescues a
    // flow whose code ran out. Released until 2000, a flow can be skipped at 2000 but not at 2001.
    if (!flow.releaseLive(flowNow(c)))
        return DevReply::fail(403, 403, AuthText::kNotReleased);
    c.db.run(QStringLiteral("UPDATE auth_flows SET state = 'ready' WHERE action_id = ?"), {actionId});
    tx.commit();
    c.log(QStringLiteral("%1 flow %2: e-mail check skipped on release").arg(QString::fromLatin1(kind)).arg(actionId));
    return DevReply::ok();
}

// Only reads, so it takes no transaction and leaves an expired flow pending in the table.
DevReply authFlowState(DevContext &c, const char *kind, DevRequest &r)
{
    const DevAuthFlow flow = authFlowOf(c, kind, r.requireQueryInteger(QStringLiteral("action_id")));
    const qint64 left = flow.codeExpiresAt - flowNow(c);
    QString state = flow.state;
    // Reported but not stored. The stored state stays pending, which keeps releaseLive true for a
    // released flow whose code has expired.
    if (state == QLatin1String("pending") && left < 0)
        state = QStringLiteral("expired");
    const bool released = flow.releaseLive(flowNow(c));
    return DevReply::ok(Json{{"state", utf8(state)}, {"released", released},
                             {"released_until", released ? Json(utf8(authIsoTime(flow.releasedUntil))) : Json()},
                             {"action_id", flow.actionId}, {"code_expires_in", std::max<qint64>(left, 0)},
                             {"email", utf8(flow.email)}});
}

// The gate for both complete steps. A pending flow is told to verify first; one that is done or
// expired is gone for good and the user has to begin again.
DevAuthFlow authReadyFlow(DevContext &c, const char *kind, qint64 actionId)
{
    DevAuthFlow flow = authFlowOf(c, kind, actionId);
    if (flow.state == QLatin1String("pending"))
        throw DevRefusal(400, AuthText::kNotVerified);
    if (flow.state != QLatin1String("ready"))
        throw DevRefusal(400, AuthText::kFlowGone);
    return flow;
}

// Checks the input before opening the transaction, then issues a code only for an address that has
// no account yet.
DevReply authRegisterBegin(DevContext &c, DevRequest &r)
{
    const auto email = authEmail(r.requireText("email"));
    const QString nickname = r.requireText("nickname").trimmed();
    const QString deviceId = r.optionalText("device_id").value_or(QString()).trimmed().left(128);
    if (!email)
        return DevReply::fail(400, 400, AuthText::kBadEmail);
    // Trimmed first, so a nickname of spaces only is refused as empty.
    if (nickname.isEmpty() || nickname.size() > kFlowNicknameMax)
        return DevReply::fail(400, 400, QStringLiteral("昵称须为 1 到 64 个字"));
    DevDatabase::Transaction tx(c.db);
    if (c.accounts.byEmail(*email))
        return DevReply::fail(409, 409, AuthText::kEmailTaken);
    DevReply reply = authBeginFlow(c, "register", *email, nickname, deviceId);
    // Also reached when authBeginFlow refused for the resend limit; it had written nothing by
    // then.
    tx.commit();
    return reply;
}

// Creating the account, closing the flow and opening the first session commit together, so a
// failure in between leaves the flow ready for another try.
DevReply authRegisterComplete(DevContext &c, DevRequest &r)
{
    const qint64 actionId = r.requireInteger("action_id");
    const QString password = r.requireText("password");
    DevDatabase::Transaction tx(c.db);
    const DevAuthFlow flow = authReadyFlow(c, "register", actionId);
    // A weak password leaves the flow ready, so the user can send a better one with the same
    // action id.
    if (const auto problem = authPasswordProblem(password))
        return DevReply::fail(400, 400, *problem);
    // The address was free at begin, but another flow may have registered it since; creation is
    // what decides. Address and nickname come from the stored flow, not from this request, so the
    // verified address is the one used.
    const auto account = c.accounts.create(flow.email, flow.nickname, password);
    if (!account)
        return DevReply::fail(409, 409, AuthText::kEmailTaken);
    // Leaving the ready state makes the flow single use; a second complete with this id is refused
    // by authReadyFlow.
    c.db.run(QStringLiteral("UPDATE auth_flows SET state = 'done', accid = ? WHERE action_id = ?"), {account->accid, actionId});
    const QString token = c.sessions.open(account->accid, QStringLiteral("windows"), QString());
    tx.commit();
    c.log(QStringLiteral("registered %1 as %2").arg(account->email, account->accid));
    return DevReply::ok(Json{{"accid", utf8(account->accid)}, {"token", utf8(token)}, {"email", utf8(account->email)}});
}

// A code is issued only for an address that has an account. The nickname stays empty, as a reset
// does not use it.
DevReply authResetBegin(DevContext &c, DevRequest &r)
{
    const auto email = authEmail(r.requireText("email"));
    const QString deviceId = r.optionalText("device_id").value_or(QString()).trimmed().left(128);
    if (!email)
        return DevReply::fail(400, 400, AuthText::kBadEmail);
    DevDatabase::Transaction tx(c.db);
    if (!c.accounts.byEmail(*email))
        return DevReply::fail(404, 404, AuthText::kEmailUnknown);
    DevReply reply = authBeginFlow(c, "reset", *email, QString(), deviceId);
    tx.commit();
    return reply;
}

// Takes the account from the verified flow, never from the request, which holds only the action id
// and the new password. It opens no session: the user signs in afterwards with the new password.
DevReply authResetComplete(DevContext &c, DevRequest &r)
{
    const qint64 actionId = r.requireInteger("action_id");
    const QString password = r.requireText("new_password");
    DevDatabase::Transaction tx(c.db);
    const DevAuthFlow flow = authReadyFlow(c, "reset", actionId);
    if (const auto problem = authPasswordProblem(password))
        return DevReply::fail(400, 400, *problem);
    // Looked up again because the account may have changed since the flow began.
    const auto account = c.accounts.byEmail(flow.email);
    if (!account)
        return DevReply::fail(404, 404, AuthText::kEmailUnknown);
    c.accounts.setPassword(account->accid, password);
    // A new password signs every device out and lifts a lock from wrong tries.
    c.db.run(QStringLiteral("DELETE FROM auth_sessions WHERE accid = ?"), {account->accid});
    // Without this, a user locked out by wrong tries would stay locked even with the new password.
    authClearFailures(c, account->accid);
    // The IM side too: the old IM token stops signing in and open IM connections end.
    c.accounts.renewImCredential(account->accid);
    // Marked done in the same transaction as the password, so a verified flow changes the password
    // once.
    c.db.run(QStringLiteral("UPDATE auth_flows SET state = 'done', accid = ? WHERE action_id = ?"), {account->accid, actionId});
    tx.commit();
    c.log(QStringLiteral("password of %1 reset").arg(account->accid));
    return DevReply::ok();
}

} // namespace

// Binds each path to its kind, so an id from a reset sent to a register path is answered as gone.
// The auth_flows table must exist before requests arrive; addAuthRoutes creates it before calling
// this.
void addAuthFlowRoutes(DevRouter &router, DevContext &context)
{
    // Copied into each handler as a pointer, so the context must outlive the router.
    DevContext *c = &context;
    const QString post = QStringLiteral("POST");
    const QString get = QStringLiteral("GET");
    router.add(post, QStringLiteral("/api/v1/auth/register/begin"), DevAuth::None,
               [c](DevRequest &r) { return authRegisterBegin(*c, r); });
    router.add(post, QStringLiteral("/api/v1/auth/register/verify"), DevAuth::None,
               [c](DevRequest &r) { return authVerifyFlow(*c, "register", r); });
    router.add(post, QStringLiteral("/api/v1/auth/register/skip"), DevAuth::None,
               [c](DevRequest &r) { return authSkipFlow(*c, "register", r); });
    router.add(post, QStringLiteral("/api/v1/auth/register/complete"), DevAuth::None,
               [c](DevRequest &r) { return authRegisterComplete(*c, r); });
    router.add(get, QStringLiteral("/api/v1/auth/register/session"), DevAuth::None,
               [c](DevRequest &r) { return authFlowState(*c, "register", r); });
    router.add(post, QStringLiteral("/api/v1/auth/reset/begin"), DevAuth::None,
               [c](DevRequest &r) { return authResetBegin(*c, r); });
    router.add(post, QStringLiteral("/api/v1/auth/reset/verify"), DevAuth::None,
               [c](DevRequest &r) { return authVerifyFlow(*c, "reset", r); });
    router.add(post, QStringLiteral("/api/v1/auth/reset/skip"), DevAuth::None,
               [c](DevRequest &r) { return authSkipFlow(*c, "reset", r); });
    router.add(post, QStringLiteral("/api/v1/auth/reset/complete"), DevAuth::None,
               [c](DevRequest &r) { return authResetComplete(*c, r); });
    router.add(get, QStringLiteral("/api/v1/auth/reset/session"), DevAuth::None,
               [c](DevRequest &r) { return authFlowState(*c, "reset", r); });
}

} // namespace orvane
