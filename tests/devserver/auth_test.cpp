/*
 * Drives registration, sign-in, password reset, device checks and QR sign-in against a running
 * server, mostly through the real client and with a clock that the tests move by hand. A call that
 * should succeed goes through runTask; one that should fail goes through refusalOf, which turns
 * the exception into values to compare. The e-mail flows keep one order: begin returns an action
 * id, a mailed code or a released skip makes the flow ready, and complete uses it up. Tests about
 * files, limits or restarts build servers of their own, and the restart test destroys the first
 * before it opens the second on the same database.
 */
#include "dev_fixture.h"

#include "core/transport/core_exception.h"
#include "devserver/server/dev_accounts.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_accounts.h"
#include "run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace orvane::test {
namespace {

using AuthRoutes = DevServerTest;

// The failure of a call: status, code text (or integer as text) and message.
struct Refusal
{
    // Stays -1 when the call went through, so a test that expects a refusal fails on an unexpected
    // success.
    qint64 status = -1;
    QString code;
    QString message;
};

// Runs the call and keeps what the CoreException says. An integer code is dumped to text, so 400
// is compared as "400", and a missing one reads "null". Loops that only want to provoke failures
// call it for its catching and ignore the result.
template<typename T>
Refusal refusalOf(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const CoreException &e) {
        const Json code = e.code().value_or(Json());
        return {e.status(), code.is_string() ? jsonText(code) : qs(code.dump()), e.message()};
    }
    return {};
}

TEST_F(AuthRoutes, RegistrationByMailedCodeOpensASessionWhoseImTokenSignsIn)
{
    // The address is typed with spaces and capitals on purpose: the mail below and the finished
    // account must both carry the trimmed, lower-case form.
    const AuthFlowBegin begin =
        runTask(client->registerBegin(QStringLiteral("dev-a"), QStringLiteral(" New@Example.com "), QStringLiteral("新人")));
    EXPECT_GT(begin.actionId, 0);
    // Ten minutes, in seconds; the expiry test further down steps just past this value.
    EXPECT_EQ(begin.codeExpiresIn, 600);
    const QString code = lastCodeFor(QStringLiteral("new@example.com"));
    ASSERT_EQ(code.size(), 6);
    // Asking for the state and completing too early must leave the flow usable, because the same
    // action id goes on to be verified below.
    EXPECT_EQ(runTask(client->registerSession(begin.actionId)).state, QStringLiteral("pending"));
    EXPECT_EQ(refusalOf(client->registerComplete(begin.actionId, QStringLiteral("Passw0rd!"))).message,
              QStringLiteral("请先验证邮箱"));

    runTask(client->registerVerify(begin.actionId, code));
    EXPECT_TRUE(runTask(client->registerSession(begin.actionId)).ready());
    // This password has letters only. The refusal does not spend the flow either: the next call
    // completes it with a password that has all three kinds of character.
    EXPECT_EQ(refusalOf(client->registerComplete(begin.actionId, QStringLiteral("password"))).message,
              QStringLiteral("密码须同时包含字母、数字和特殊字符"));
    const SessionInfo session = runTask(client->registerComplete(begin.actionId, QStringLiteral("Passw0rd!")));
    ASSERT_FALSE(session.token.isEmpty());
    EXPECT_EQ(session.email, QStringLiteral("new@example.com"));

    // The second argument asks for a renewal. With false the current token is returned, so a
    // repeated call gives the same one and a client may fetch it again without disturbing a
    // connection.
    const NimLoginCredential im = runTask(client->fetchNimToken(session.token, false));
    EXPECT_EQ(im.accid, session.accid);
    // Asks the IM side directly, which shows that registering created the account there too and
    // that both sides agree on the token.
    EXPECT_EQ(server->im().accounts().checkCredentials(im.accid, im.token), 200);
    EXPECT_EQ(runTask(client->fetchNimToken(session.token, false)).token, im.token);
    // After a renewal exactly one of the two tokens may work: the new one gives 200, the old one
    // no longer does.
    const NimLoginCredential renewed = runTask(client->fetchNimToken(session.token, true));
    EXPECT_NE(renewed.token, im.token);
    EXPECT_EQ(server->im().accounts().checkCredentials(im.accid, renewed.token), 200);
    EXPECT_NE(server->im().accounts().checkCredentials(im.accid, im.token), 200);

    // The address is taken now.
    EXPECT_EQ(refusalOf(client->registerBegin(QString(), QStringLiteral("new@example.com"), QStringLiteral("x"))).message,
              QStringLiteral("该邮箱已注册"));
}

TEST_F(AuthRoutes, WrongCodesCountAndRunOut)
{
    const AuthFlowBegin begin =
        runTask(client->registerBegin(QString(), QStringLiteral("tries@example.com"), QStringLiteral("试")));
    const QString good = lastCodeFor(QStringLiteral("tries@example.com"));
    // A guess that differs from the real code in every case: "111111" when that code is "000000",
    // otherwise "000000".
    const QString bad = good == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(refusalOf(client->registerVerify(begin.actionId, bad)).message, QStringLiteral("验证码不正确"));
    // The right code is refused now, so the limit counts attempts and does not depend on what the
    // sixth one says.
    EXPECT_EQ(refusalOf(client->registerVerify(begin.actionId, good)).message, QStringLiteral("验证码错误次数过多"));

    // A fresh flow after the resend pause; its code lapses after ten minutes.
    time.advance(std::chrono::seconds(61));
    const AuthFlowBegin again =
        runTask(client->registerBegin(QString(), QStringLiteral("tries@example.com"), QStringLiteral("试")));
    // One second past the 600 that the code lives. Even the right code is then refused, and the
    // flow itself reports that it has expired.
    time.advance(std::chrono::seconds(601));
    EXPECT_EQ(refusalOf(client->registerVerify(again.actionId, lastCodeFor(QStringLiteral("tries@example.com")))).message,
              QStringLiteral("验证码已过期"));
    EXPECT_EQ(runTask(client->registerSession(again.actionId)).state, QStringLiteral("expired"));
}

// A wrong password and an unregistered address must be answered alike, so that the text does not
// tell which of the two was wrong.
TEST_F(AuthRoutes, WrongPasswordAndUnknownAddressGiveTheSameText)
{
    makeAccount(QStringLiteral("a@example.com"));
    EXPECT_EQ(refusalOf(client->login(kDesktopDeviceName, QStringLiteral("a@example.com"), QStringLiteral("Wrong1!x"),
                                      QStringLiteral("windows"), QString(), QString()))
                  .message,
              QStringLiteral("邮箱或密码不正确"));
    EXPECT_EQ(refusalOf(client->login(kDesktopDeviceName, QStringLiteral("nobody@example.com"), QStringLiteral("Passw0rd!"),
                                      QStringLiteral("windows"), QString(), QString()))
                  .message,
              QStringLiteral("邮箱或密码不正确"));
    // The address was registered in lower case; signing in ignores the case of what is typed.
    const SessionInfo session = signIn(QStringLiteral("A@Example.com"));
    EXPECT_FALSE(session.token.isEmpty());
}

// Five failures at the same moment lock the account, and the right password is then refused as
// well. The failures leave the fifteen-minute window together, so sixteen minutes later the
// account opens without help from an administrator.
TEST_F(AuthRoutes, RepeatedWrongPasswordsLockTheAccountForAWhile)
{
    makeAccount(QStringLiteral("lock@example.com"));
    for (int i = 0; i < 5; ++i)
        refusalOf(client->login(kDesktopDeviceName, QStringLiteral("lock@example.com"), QStringLiteral("Wrong1!x"),
                                QStringLiteral("windows"), QString(), QString()));
    // Only part of the message is compared, which leaves the rest of its wording free to change.
    EXPECT_TRUE(refusalOf(client->login(kDesktopDeviceName, QStringLiteral("lock@example.com"), QStringLiteral("Passw0rd!"),
                                        QStringLiteral("windows"), QString(), QString()))
                    .message.contains(QStringLiteral("账号已暂时冻结")));
    time.advance(std::chrono::minutes(16));
    EXPECT_FALSE(signIn(QStringLiteral("lock@example.com")).token.isEmpty());
}

// An account holds one session per platform. The first and second sign-in use the default platform
// of signIn and the phone uses ios, so the second ends the first and leaves the phone alone.
TEST_F(AuthRoutes, ASecondSignInOnTheSamePlatformReplacesTheFirst)
{
    makeAccount(QStringLiteral("kick@example.com"));
    const SessionInfo first = signIn(QStringLiteral("kick@example.com"));
    const SessionInfo phone = signIn(QStringLiteral("kick@example.com"), QStringLiteral("Passw0rd!"), QStringLiteral("ios"));
    EXPECT_GT(runTask(client->refresh(first.token)), 0); // another platform leaves it alone
    const SessionInfo second = signIn(QStringLiteral("kick@example.com"));

    // A replaced session is remembered as such and gets a code of its own, so a client can tell
    // its user that another sign-in took over. The session logged out below gets the general
    // UNAUTHORIZED instead.
    const Refusal replaced = refusalOf(client->refresh(first.token));
    EXPECT_EQ(replaced.status, 401);
    EXPECT_EQ(replaced.code, QStringLiteral("SESSION_REPLACED"));
    EXPECT_GT(runTask(client->refresh(second.token)), 0);
    EXPECT_GT(runTask(client->refresh(phone.token)), 0);

    runTask(client->logout(second.token));
    const Refusal gone = refusalOf(client->refresh(second.token));
    EXPECT_EQ(gone.status, 401);
    EXPECT_EQ(gone.code, QStringLiteral("UNAUTHORIZED"));
    EXPECT_EQ(gone.message, QStringLiteral("登录已失效，请重新登录"));
}

// Each refresh moves the expiry on from the moment of the call. The second one comes on day 12 and
// still works, though a pause of eight days is enough to end a session; without the first refresh
// it would have failed.
TEST_F(AuthRoutes, SessionsExpireUnlessRefreshed)
{
    const SessionInfo session = signedInAccount(QStringLiteral("old@example.com"));
    time.advance(std::chrono::hours(24 * 6));
    EXPECT_GT(runTask(client->refresh(session.token)), 0);
    time.advance(std::chrono::hours(24 * 6));
    EXPECT_GT(runTask(client->refresh(session.token)), 0);
    time.advance(std::chrono::hours(24 * 8));
    EXPECT_EQ(refusalOf(client->refresh(session.token)).code, QStringLiteral("UNAUTHORIZED"));
}

TEST_F(AuthRoutes, DeviceVerificationHoldsAnUnknownDeviceUntilTheMailedCode)
{
    const QString accid = makeAccount(QStringLiteral("safe@example.com"));
    // Switches the device check on behind the routes: a copy is changed, then written back with
    // update(), without which the sign-in below would simply succeed.
    DevAccount account = *server->accounts().byAccid(accid);
    account.deviceVerification = true;
    server->accounts().update(account);

    // One account and password throughout, so a test line varies only the device and the code. An
    // empty code means that none has been typed yet.
    auto login = [&](const QString &device, const QString &code) {
        return client->login(kDesktopDeviceName, QStringLiteral("safe@example.com"), QStringLiteral("Passw0rd!"),
                             QStringLiteral("windows"), code, device);
    };
    std::optional<qint64> actionId;
    try {
        // The sign-in is expected to throw. The action id is what a waiting page uses to follow
        // the held attempt, and it stays empty if nothing is thrown.
        runTask(login(QStringLiteral("pc-1"), QString()));
    } catch (const DeviceVerifyRequiredException &e) {
        actionId = e.actionId();
    }
    ASSERT_TRUE(actionId);
    const AuthFlowSession held = runTask(client->loginDeviceSession(*actionId));
    EXPECT_EQ(held.state, QStringLiteral("pending"));
    EXPECT_FALSE(held.ready());

    const QString code = lastCodeFor(QStringLiteral("safe@example.com"));
    const QString bad = code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    // One wrong code does not end the attempt: the right one is accepted for the same device a few
    // lines down.
    EXPECT_EQ(refusalOf(login(QStringLiteral("pc-1"), bad)).message, QStringLiteral("验证码不正确"));
    // The code is for the device it was sent for.
    EXPECT_EQ(refusalOf(login(QStringLiteral("pc-2"), code)).message, QStringLiteral("请先获取邮箱验证码"));
    // Success does two things at once: it turns the held flow ready for whoever is watching it,
    // and it makes the device known.
    EXPECT_FALSE(runTask(login(QStringLiteral("pc-1"), code)).token.isEmpty());
    EXPECT_TRUE(runTask(client->loginDeviceSession(*actionId)).ready());
    // A known device signs in without a code from now on.
    EXPECT_FALSE(runTask(login(QStringLiteral("pc-1"), QString())).token.isEmpty());
}

TEST_F(AuthRoutes, PasswordResetSignsEveryDeviceOut)
{
    // A session from before the reset, kept to show below that the reset ends it.
    const SessionInfo before = signedInAccount(QStringLiteral("forgot@example.com"));
    EXPECT_EQ(refusalOf(client->resetBegin(QString(), QStringLiteral("ghost@example.com"))).message,
              QStringLiteral("该邮箱未注册"));
    const AuthFlowBegin begin = runTask(client->resetBegin(QString(), QStringLiteral("forgot@example.com")));
    // The new password is refused while the address is unproven, and the flow stays open for the
    // mailed code.
    EXPECT_EQ(refusalOf(client->resetComplete(begin.actionId, QStringLiteral("N3w-secret"))).message,
              QStringLiteral("请先验证邮箱"));
    // Knowing the address is not enough: without an administrator's release there is no skip.
    EXPECT_EQ(refusalOf(client->resetSkip(begin.actionId)).status, 403);
    // The refused skip must not have moved the flow; only the code verified next makes it ready.
    EXPECT_FALSE(runTask(client->resetSession(begin.actionId)).ready());
    runTask(client->resetVerify(begin.actionId, lastCodeFor(QStringLiteral("forgot@example.com"))));
    EXPECT_TRUE(runTask(client->resetSession(begin.actionId)).ready());
    runTask(client->resetComplete(begin.actionId, QStringLiteral("N3w-secret")));

    EXPECT_EQ(refusalOf(client->refresh(before.token)).status, 401);
    // The old password stops working and gets the ordinary wrong-password text, with no hint that
    // it was once valid.
    EXPECT_EQ(refusalOf(client->login(kDesktopDeviceName, QStringLiteral("forgot@example.com"), QStringLiteral("Passw0rd!"),
                                      QStringLiteral("windows"), QString(), QString()))
                  .message,
              QStringLiteral("邮箱或密码不正确"));
    EXPECT_FALSE(signIn(QStringLiteral("forgot@example.com"), QStringLiteral("N3w-secret")).token.isEmpty());
    // A finished flow cannot be used again.
    EXPECT_EQ(refusalOf(client->resetComplete(begin.actionId, QStringLiteral("An0ther-one"))).status, 400);
}

TEST_F(AuthRoutes, QrSessionIsApprovedByASignedInAccountAndClaimedOnce)
{
    // Two signed-in accounts: one approves the session, the other tries to approve it afterwards.
    const SessionInfo phone = signedInAccount(QStringLiteral("qr@example.com"));
    const SessionInfo stranger = signedInAccount(QStringLiteral("other@example.com"));
    // The ticket has two parts. The qrId is what another device approves, while the pollToken
    // stays with the device that asked and is needed to fetch the result.
    const QrSessionTicket ticket = runTask(client->createQrSession(kDesktopDeviceName, QStringLiteral("web")));
    ASSERT_FALSE(ticket.qrId.isEmpty());
    ASSERT_FALSE(ticket.pollToken.isEmpty());

    EXPECT_EQ(runTask(client->pollQrSession(ticket.qrId, ticket.pollToken)).status, QStringLiteral("pending"));
    // Knowing the id is not enough to poll. A wrong token is answered with 404, as if there were
    // no such session.
    EXPECT_EQ(refusalOf(client->pollQrSession(ticket.qrId, QStringLiteral("guess"))).status, 404);

    runTask(client->approveQrSession(phone.token, ticket.qrId));
    // The first approval stands. A second account gets a conflict, and the poll below must still
    // return the session of the first.
    EXPECT_EQ(refusalOf(client->approveQrSession(stranger.token, ticket.qrId)).status, 409);
    // This poll hands the new session over and thereby claims it. Its outcome is asserted before
    // session() is read, as there would be no session to read otherwise.
    const QrSessionPoll approved = runTask(client->pollQrSession(ticket.qrId, ticket.pollToken));
    ASSERT_TRUE(approved.isApproved());
    EXPECT_EQ(approved.session().accid, phone.accid);
    EXPECT_EQ(approved.session().email, QStringLiteral("qr@example.com"));
    EXPECT_GT(runTask(client->refresh(approved.session().token)), 0);
    // A further poll reports the token as claimed, so the session is given out once and a client
    // must keep what the earlier poll returned.
    EXPECT_TRUE(runTask(client->pollQrSession(ticket.qrId, ticket.pollToken)).tokenClaimed);
    // The approving device keeps its own session.
    EXPECT_GT(runTask(client->refresh(phone.token)), 0);
}

TEST_F(AuthRoutes, QrSessionRunsOut)
{
    const SessionInfo phone = signedInAccount(QStringLiteral("late@example.com"));
    const QrSessionTicket ticket = runTask(client->createQrSession(QString(), QString()));
    // By 121 seconds the ticket has run out for both sides: the poll still answers, with the state
    // "expired", while an approval is refused with 410.
    time.advance(std::chrono::seconds(121));
    EXPECT_EQ(runTask(client->pollQrSession(ticket.qrId, ticket.pollToken)).status, QStringLiteral("expired"));
    const Refusal late = refusalOf(client->approveQrSession(phone.token, ticket.qrId));
    EXPECT_EQ(late.status, 410);
    EXPECT_EQ(late.message, QStringLiteral("二维码已失效"));
}

TEST_F(AuthRoutes, BanAppealAndClientEvents)
{
    const QString accid = makeAccount(QStringLiteral("ban@example.com"));
    // The appeal routes take no session, since a banned user cannot have one. The accid may be
    // left empty, but one that is given must exist, otherwise the answer is 404.
    EXPECT_FALSE(runTask(client->submitBanAppeal(accid, QStringLiteral("误封"))).isEmpty());
    EXPECT_FALSE(runTask(client->submitBanAppeal(QString(), QStringLiteral("没有账号"))).isEmpty());
    EXPECT_EQ(refusalOf(client->submitBanAppeal(QStringLiteral("ov000"), QStringLiteral("x"))).status, 404);
    // The events are posted without a session token too, so a failed sign-in can be reported.
    runTask(client->postClientEvents(Json::array({Json{{"kind", "login_failed"}}})));
    // Exactly one log line, carrying the number of events that were posted.
    EXPECT_TRUE(log.filter(QStringLiteral("client events: 1 events")).size() == 1);
}

TEST_F(AuthRoutes, BannedAccountCannotSignIn)
{
    const QString accid = makeAccount(QStringLiteral("banned@example.com"));
    DevAccount account = *server->accounts().byAccid(accid);
    // The flag is set in the account store itself rather than by the admin command, so the test
    // covers only what signing in does with it. The password is right, which is why the ban may be
    // named.
    account.banned = true;
    server->accounts().update(account);
    const Refusal refused = refusalOf(client->login(kDesktopDeviceName, QStringLiteral("banned@example.com"),
                                                    QStringLiteral("Passw0rd!"), QStringLiteral("windows"), QString(),
                                                    QString()));
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.code, QStringLiteral("USER_BANNED"));
}

// Input the client never sends: every case answers the envelope with the right status.
TEST_F(AuthRoutes, BadRequestsGetTheEnvelopeError)
{
    // The row with the live token needs a real session. As it gets 200, the 401 rows beside it can
    // be put down to their tokens and not to the way the header is sent.
    const SessionInfo session = signedInAccount(QStringLiteral("raw@example.com"));
    struct Case
    {
        const char *name;
        QByteArray method;
        QString path;
        QByteArray body;
        QString token;
        int status;
        // A JSON value because the envelope carries either kind: a number such as 400, or a word
        // such as "UNAUTHORIZED".
        Json code;
    };
    // An action id of 1.5 must be refused, not cut down to 1, which could be someone else's flow.
    // A known path with another method gives 405, an unknown path 404. In the last row the id
    // decodes to "..", which must be looked up as an id and not resolved as a path.
    const Case cases[] = {
        {"malformed JSON", "POST", QStringLiteral("/api/v1/auth/login"), "{\"email\":", {}, 400, 400},
        {"body not an object", "POST", QStringLiteral("/api/v1/auth/login"), "[1,2]", {}, 400, 400},
        {"wrong member type", "POST", QStringLiteral("/api/v1/auth/login"), "{\"email\":5,\"password\":\"x\"}", {}, 400, 400},
        {"fractional action id", "POST", QStringLiteral("/api/v1/auth/register/verify"),
         "{\"action_id\":1.5,\"code\":\"123456\"}", {}, 400, 400},
        {"unknown route", "GET", QStringLiteral("/api/v1/nothing/here"), {}, {}, 404, 404},
        {"known route, other method", "GET", QStringLiteral("/api/v1/auth/login"), {}, {}, 405, 405},
        {"missing token", "POST", QStringLiteral("/api/v1/auth/refresh"), {}, {}, 401, "UNAUTHORIZED"},
        {"made-up token", "POST", QStringLiteral("/api/v1/auth/refresh"), {}, QStringLiteral("abc"), 401, "UNAUTHORIZED"},
        {"live token", "POST", QStringLiteral("/api/v1/auth/refresh"), {}, session.token, 200, 0},
        {"QR id that walks the path", "GET", QStringLiteral("/api/v1/auth/qr-session/%2E%2E"), {}, {}, 404, 404},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RawReply reply = raw(c.method, c.path, c.body, "application/json", c.token);
        EXPECT_EQ(reply.status, c.status);
        // A reply without a code yields null here and fails the comparison. Success uses the same
        // envelope, with code 0.
        EXPECT_EQ(reply.body.value("code", Json()), c.code);
        EXPECT_TRUE(reply.body.contains("msg"));
    }
}

TEST_F(AuthRoutes, OversizedBodyIsRefusedWith413)
{
    // The limit is handed over at construction, so this test starts a server of its own and passes
    // its address to raw() as the last argument.
    DevServer::Options options;
    options.maxBodyBytes = 1024;
    DevServer small(options, time, time);
    ASSERT_TRUE(small.start());
    // The text around the filler adds 11 bytes, which makes 4,107 against a limit of 1,024. The
    // refusal must still come in the JSON envelope.
    const QByteArray body = "{\"note\":\"" + QByteArray(4096, 'x') + "\"}";
    const RawReply reply = raw("POST", QStringLiteral("/api/v1/auth/ban-appeals"), body, "application/json", {}, small.apiBase());
    EXPECT_EQ(reply.status, 413);
    EXPECT_EQ(reply.body.value("code", Json()), Json(413));
}

// On a file, the product tables and the IM store share one connection: a registration writes
// both in one transaction, and a restart keeps the account, its password and its IM token.
TEST_F(AuthRoutes, FileBackedServerKeepsAccountsAcrossRestart)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    DevServer::Options options;
    options.databasePath = folder.filePath(QStringLiteral("state.sqlite"));
    NimLoginCredential im;
    {
        // Owned within this block so that it is destroyed at the closing brace. The database has
        // to be closed before the second server opens the same file.
        auto first = std::make_unique<DevServer>(options, time, time);
        ASSERT_TRUE(first->start());
        // The fixture's client talks to the fixture's server, so each server started here needs a
        // client made for its own address.
        IoCoreClient onFile(first->apiBase(), time);
        const AuthFlowBegin begin =
            runTask(onFile.registerBegin(QString(), QStringLiteral("keep@example.com"), QStringLiteral("留")));
        // Release and skip stand in for the mailed code, so the test needs no mail from this
        // server.
        first->admin(QStringLiteral("release %1").arg(begin.actionId));
        runTask(onFile.registerSkip(begin.actionId));
        const SessionInfo session = runTask(onFile.registerComplete(begin.actionId, QStringLiteral("Passw0rd!")));
        im = runTask(onFile.fetchNimToken(session.token, false));
    }
    DevServer second(options, time, time);
    ASSERT_TRUE(second.start());
    // Checked before anyone signs in, so the token must work from what was kept on disk and not
    // from something a sign-in set up again.
    EXPECT_EQ(second.im().accounts().checkCredentials(im.accid, im.token), 200);
    // The file already holds an account, so this is no first start and no demo accounts are added.
    EXPECT_TRUE(second.seedDemoAccounts().isEmpty());
    IoCoreClient again(second.apiBase(), time);
    const SessionInfo session = runTask(again.login(kDesktopDeviceName, QStringLiteral("keep@example.com"),
                                                    QStringLiteral("Passw0rd!"), QStringLiteral("windows"), QString(), QString()));
    EXPECT_EQ(session.accid, im.accid);
    // Fetched without renewal, the token is still the one issued before the restart. A client that
    // kept it can go on using it.
    EXPECT_EQ(runTask(again.fetchNimToken(session.token, false)).token, im.token);
}

// IM tokens are derived from a key beside the database, never stored: neither the file nor
// its journal holds one, and the key file is the owner's alone.
TEST_F(AuthRoutes, DatabaseFileHoldsNoImToken)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    DevServer::Options options;
    options.databasePath = folder.filePath(QStringLiteral("state.sqlite"));
    NimLoginCredential im;
    {
        // The block closes the server before the folder is searched, so the files are examined as
        // they are left on disk.
        DevServer onDisk(options, time, time);
        ASSERT_TRUE(onDisk.start());
        IoCoreClient onFile(onDisk.apiBase(), time);
        const AuthFlowBegin begin =
            runTask(onFile.registerBegin(QString(), QStringLiteral("rest@example.com"), QStringLiteral("静")));
        onDisk.admin(QStringLiteral("release %1").arg(begin.actionId));
        runTask(onFile.registerSkip(begin.actionId));
        const SessionInfo session = runTask(onFile.registerComplete(begin.actionId, QStringLiteral("Passw0rd!")));
        // Renewal is requested, so the token looked for is one the server was made to change, not
        // just the first it gave out.
        im = runTask(onFile.fetchNimToken(session.token, true));
    }
    // An empty token would be found in every file, so it is ruled out before the search.
    ASSERT_FALSE(im.token.isEmpty());
    // Goes through the files left in the folder rather than a fixed list, which takes in the
    // database, the key and a journal if one remains.
    for (const QString &name : QDir(folder.path()).entryList(QDir::Files)) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(im.token.toUtf8())) << name.toStdString();
    }
    // The key file sits beside the database under the same name with ".key" added. Whoever can
    // read it could derive tokens, so neither the group nor others may read or write it.
    const QFileDevice::Permissions key = QFile::permissions(options.databasePath + QStringLiteral(".key"));
    EXPECT_TRUE(key.testFlag(QFileDevice::ReadOwner));
    EXPECT_FALSE(key & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                        | QFileDevice::WriteOther));
}

TEST_F(AuthRoutes, UnreadableFileStopsTheServer)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile junk(folder.filePath(QStringLiteral("junk.sqlite")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // Eight kilobytes of one letter, so the file exists and has a plausible size but does not
    // begin with the header SQLite requires.
    junk.write(QByteArray(8192, 'j'));
    // Closing writes the buffered bytes out; until then the server could find the file empty, and
    // SQLite accepts an empty file as a new database.
    junk.close();
    DevServer::Options options;
    options.databasePath = junk.fileName();
    // The constructor itself must throw, before start() is ever called. A server that carried on
    // would be running without the accounts it was pointed at.
    EXPECT_ANY_THROW(DevServer(options, time, time));
}

TEST_F(AuthRoutes, FirstStartSeedsThreeDemoAccountsWithFreshPasswords)
{
    // Returns pairs of address and password in plain text. The caller has to show or keep them
    // now, since a second call returns nothing.
    const auto seeded = server->seedDemoAccounts();
    ASSERT_EQ(seeded.size(), 3);
    EXPECT_NE(seeded[0].second, seeded[1].second);
    EXPECT_NE(seeded[1].second, seeded[2].second);
    for (const auto &[email, password] : seeded)
        EXPECT_FALSE(signIn(email, password).token.isEmpty());
    // With the accounts in place the call adds none and returns an empty list, so it can be made
    // at each start without resetting a password.
    EXPECT_TRUE(server->seedDemoAccounts().isEmpty());
}

} // namespace
} // namespace orvane::test
