// Administrator commands of the running server: releasing a held e-mail flow, bans and locks,
// and the admin socket they arrive on.
#include "dev_fixture.h"

#include "core/transport/core_exception.h"
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_admin_channel.h"
#include "im_probe.h"
#include "run_task.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <functional>

namespace orvane::test {
namespace {

// The outcome of a call flattened to plain values, so that a test compares status, code and data
// without its own try block.
struct HoldRefusal
{
    qint64 status = 0; // 0: the call went through
    QString code;
    Json data;
};

// Runs the call to its end and turns a CoreException into values. A code that is a JSON string is
// kept bare, so "USER_BANNED" compares directly; another JSON value is dumped, so the integer 400
// becomes the text "400". Exceptions of unrelated types pass through and fail the test.
template<typename T>
HoldRefusal holdOf(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const CoreException &e) {
        const Json code = e.code().value_or(Json());
        return {e.status(), code.is_string() ? jsonText(code) : qs(code.dump()), e.data().value_or(Json())};
    }
    return {};
}

class AdminTest : public DevServerTest
{
protected:
    // Hands back the task, not the session, so that a test can give it to runTask or to holdOf.
    // The device id stays the same from call to call, which is what lets a later attempt meet the
    // flow that an earlier one opened.
    QCoro::Task<SessionInfo> login(const QString &email, const QString &password = QStringLiteral("Passw0rd!"))
    {
        return client->login(kDesktopDeviceName, email, password, QStringLiteral("windows"), QString(),
                             QStringLiteral("device-1"));
    }
};

// A flow of either kind skips its e-mail code only after "release <action number>", and only
// for a while.
TEST_F(AdminTest, SkipIsRefusedUntilAnAdministratorReleasesTheFlow)
{
    // The reset flow needs an address that is registered, the register flow one that is not.
    makeAccount(QStringLiteral("owner@example.com"));
    // The client calls of one flow kind behind common signatures, so that both kinds pass through
    // the same steps in the loop below.
    struct Case
    {
        const char *name;
        std::function<AuthFlowBegin()> begin;
        std::function<QCoro::Task<void>(qint64)> skip;
        std::function<QCoro::Task<AuthFlowSession>(qint64)> session;
        // Registration yields a session that can be checked on the spot. A reset yields none, so
        // its effect is checked after the loop by signing in with the new password.
        std::function<void(qint64)> complete;
    };
    const Case cases[] = {
        {"register", [&] { return runTask(client->registerBegin(QString(), QStringLiteral("fresh@example.com"), QStringLiteral("新"))); },
         [&](qint64 id) { return client->registerSkip(id); }, [&](qint64 id) { return client->registerSession(id); },
         [&](qint64 id) { EXPECT_FALSE(runTask(client->registerComplete(id, QStringLiteral("Passw0rd!"))).token.isEmpty()); }},
        {"reset", [&] { return runTask(client->resetBegin(QString(), QStringLiteral("owner@example.com"))); },
         [&](qint64 id) { return client->resetSkip(id); }, [&](qint64 id) { return client->resetSession(id); },
         [&](qint64 id) { runTask(client->resetComplete(id, QStringLiteral("N3w-secret"))); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AuthFlowBegin begin = c.begin();
        // The refused skip must also leave the flow as it was: still neither released nor ready.
        const HoldRefusal refused = holdOf(c.skip(begin.actionId));
        EXPECT_EQ(refused.status, 403);
        const AuthFlowSession held = runTask(c.session(begin.actionId));
        EXPECT_FALSE(held.released);
        EXPECT_FALSE(held.ready());

        EXPECT_TRUE(server->admin(QStringLiteral("release %1").arg(begin.actionId)).startsWith(QStringLiteral("released")));
        EXPECT_TRUE(runTask(c.session(begin.actionId)).released);
        // Run without holdOf, so a refusal at this point throws and fails the test. The release by
        // itself only permits the skip; it is the skip that makes the flow ready.
        runTask(c.skip(begin.actionId));
        EXPECT_EQ(runTask(c.session(begin.actionId)).state, QStringLiteral("ready"));
        c.complete(begin.actionId);
    }
    EXPECT_FALSE(signIn(QStringLiteral("owner@example.com"), QStringLiteral("N3w-secret")).token.isEmpty());

    // A release not used within ten minutes lapses.
    time.advance(std::chrono::seconds(61));
    const AuthFlowBegin late = runTask(client->resetBegin(QString(), QStringLiteral("owner@example.com")));
    server->admin(QStringLiteral("release %1").arg(late.actionId));
    // Eleven minutes after the release its ten are over, so the flow reads as unreleased again and
    // the skip gets the same 403 as before any release.
    time.advance(std::chrono::minutes(11));
    EXPECT_FALSE(runTask(client->resetSession(late.actionId)).released);
    EXPECT_EQ(holdOf(client->resetSkip(late.actionId)).status, 403);
    // Unknown numbers and finished flows are reported, not released.
    EXPECT_TRUE(server->admin(QStringLiteral("release 123")).startsWith(QStringLiteral("no flow")));
}

// A sign-in held for its device code goes through once released, even after the code ran out.
TEST_F(AdminTest, ReleasedSignInNeedsNoDeviceCode)
{
    const QString accid = makeAccount(QStringLiteral("far@example.com"));
    // The edit is made on a copy; until update() writes it back, the server still signs this
    // account in without a device code.
    DevAccount account = *server->accounts().byAccid(accid);
    account.deviceVerification = true;
    server->accounts().update(account);
    std::optional<qint64> actionId;
    try {
        // The refusal carries the number of the held flow. Should the sign-in go through instead,
        // actionId stays empty and the assertion below stops the test before it is dereferenced.
        runTask(login(QStringLiteral("far@example.com")));
    } catch (const DeviceVerifyRequiredException &e) {
        actionId = e.actionId();
    }
    ASSERT_TRUE(actionId);
    // The release comes at minute 9 and the sign-in at minute 11. By then the mailed code has run
    // out, but the release is only two minutes old and still within its ten.
    time.advance(std::chrono::minutes(9));
    EXPECT_FALSE(runTask(client->loginDeviceSession(*actionId)).released);
    server->admin(QStringLiteral("release %1").arg(*actionId));
    time.advance(std::chrono::minutes(2));
    EXPECT_TRUE(runTask(client->loginDeviceSession(*actionId)).released);
    // The same call as the one that was held, again with an empty code. Its success is also what
    // turns the flow ready, as the next line checks.
    EXPECT_EQ(holdOf(login(QStringLiteral("far@example.com"))).status, 0);
    EXPECT_TRUE(runTask(client->loginDeviceSession(*actionId)).ready());
}

TEST_F(AdminTest, BanAndLockAnswerWithTheCodesTheHoldPagesRead)
{
    const QString accid = makeAccount(QStringLiteral("held@example.com"));
    const SessionInfo before = signIn(QStringLiteral("held@example.com"));
    const NimLoginCredential im = runTask(client->fetchNimToken(before.token, false));
    // The IM connection is opened before the ban, because the test has to see a live connection
    // being ended and not merely a new one refused.
    ImProbe connection(server->imLinkUrl());
    ASSERT_EQ(connection.signIn(im.accid, im.token), 200);

    // The text after the address is the reason, and it comes back word for word in the refusal
    // data below. The answer names the account by its accid, although the command named it by
    // address.
    EXPECT_EQ(server->admin(QStringLiteral("ban held@example.com 发布广告")), QStringLiteral("banned ") + accid);
    EXPECT_TRUE(spinUntil([&] { return connection.pushed(QStringLiteral("login.kicked")); }));
    // The ban ends the session already open, besides refusing new ones.
    EXPECT_EQ(holdOf(client->refresh(before.token)).status, 401);
    const HoldRefusal banned = holdOf(login(QStringLiteral("held@example.com")));
    EXPECT_EQ(banned.status, 403);
    EXPECT_EQ(banned.code, QStringLiteral("USER_BANNED"));
    // Compares the whole object, so an additional member in the refusal data would fail here too.
    EXPECT_EQ(banned.data, (Json{{"reason", "发布广告"}, {"accid", utf8(accid)}}));
    // A wrong password learns nothing of the ban.
    EXPECT_EQ(holdOf(login(QStringLiteral("held@example.com"), QStringLiteral("Wrong1!x"))).code, QStringLiteral("400"));
    // The account is named by accid this time, where the ban used the address; the commands take
    // either.
    EXPECT_EQ(server->admin(QStringLiteral("unban ") + accid), QStringLiteral("unbanned ") + accid);
    EXPECT_EQ(holdOf(login(QStringLiteral("held@example.com"))).status, 0);

    // 1,700,000,000 s is 2023-11-14T22:13:20Z; the lock ends thirty minutes later.
    server->admin(QStringLiteral("lock held@example.com 30"));
    // The clock has not moved since the start of the test, so the expected end is the start time
    // plus 1,800 seconds. The command gave no reason, yet the answer must still carry a text for
    // it.
    const HoldRefusal locked = holdOf(login(QStringLiteral("held@example.com")));
    EXPECT_EQ(locked.status, 403);
    EXPECT_EQ(locked.code, QStringLiteral("USER_LOCKED"));
    EXPECT_EQ(locked.data.value("expires_at", Json()), Json("2023-11-14T22:43:20Z"));
    EXPECT_FALSE(locked.data.value("reason", std::string()).empty());
    server->admin(QStringLiteral("unlock held@example.com"));
    EXPECT_EQ(holdOf(login(QStringLiteral("held@example.com"))).status, 0);

    server->admin(QStringLiteral("lock held@example.com 1 核查中"));
    EXPECT_EQ(holdOf(login(QStringLiteral("held@example.com"))).data.value("reason", Json()), Json("核查中"));
    // One second past the one-minute lock, which has to end by itself without an unlock command.
    time.advance(std::chrono::seconds(61));
    EXPECT_EQ(holdOf(login(QStringLiteral("held@example.com"))).status, 0);
    EXPECT_TRUE(server->admin(QStringLiteral("ban nobody@example.com")).startsWith(QStringLiteral("no account")));
}

// Five failures inside a sliding window of fifteen minutes lock the account. The lock ends when
// the oldest of them leaves the window, since only four then remain.
TEST_F(AdminTest, WrongPasswordsLockUntilTheFifthLastLeavesTheWindow)
{
    makeAccount(QStringLiteral("guess@example.com"));
    for (int i = 0; i < 5; ++i) {
        // holdOf is used just to absorb the refusal. The clock moves after each attempt, so the
        // sign-in below happens at minute 5.
        holdOf(login(QStringLiteral("guess@example.com"), QStringLiteral("Wrong1!x")));
        time.advance(std::chrono::minutes(1));
    }
    // Failures at 0 to 4 minutes: locked until the first is fifteen minutes old.
    const HoldRefusal locked = holdOf(login(QStringLiteral("guess@example.com")));
    // The password was right this time; the lock is still what the caller is told. The expected
    // end is 22:13:20 plus fifteen minutes, counted from the first failure and not from the fifth.
    EXPECT_EQ(locked.code, QStringLiteral("USER_LOCKED"));
    EXPECT_EQ(locked.data.value("expires_at", Json()), Json("2023-11-14T22:28:20Z"));
}

TEST_F(AdminTest, TheAdminSocketLivesInAPrivateFolderAndAnswersEachLine)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The folder is derived from the path of the database, so each database has its own socket.
    const QString folder = DevAdminChannel::folderFor(home.filePath(QStringLiteral("state.sqlite")));
    // The channel only carries lines: the function given here gets each one and returns the text
    // to answer with.
    DevAdminChannel channel([this](const QString &line) { return server->admin(line); });
    ASSERT_TRUE(channel.listen(folder));
    const QFileDevice::Permissions mode = QFileInfo(folder).permissions();
    // On a folder the execute bit is the right to enter it. The owner needs it to reach the
    // socket, while the check below fails if even one group or other bit is set.
    EXPECT_TRUE(mode.testFlag(QFileDevice::ExeOwner));
    EXPECT_FALSE(mode & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                         | QFileDevice::WriteOther | QFileDevice::ExeOther));
    // Listening on the same folder must fail while the first channel is alive, or the second would
    // take over its socket.
    DevAdminChannel second([](const QString &) { return QString(); });
    EXPECT_FALSE(second.listen(folder)) << "a live server keeps its socket";

    const AuthFlowBegin begin =
        runTask(client->registerBegin(QString(), QStringLiteral("sock@example.com"), QStringLiteral("套接字")));
    QLocalSocket admin;
    admin.connectToServer(channel.socketPath());
    ASSERT_TRUE(spinUntil([&] { return admin.state() == QLocalSocket::ConnectedState; }));
    // Sends one command and waits for one full line of answer. When none comes it returns an empty
    // string, so the startsWith checks fail. The caller supplies the newline that ends the
    // command.
    const auto ask = [&](const QByteArray &line) {
        admin.write(line);
        if (!spinUntil([&] { return admin.canReadLine(); }))
            return QString();
        return QString::fromUtf8(admin.readLine()).trimmed();
    };
    EXPECT_TRUE(ask("frobnicate\n").startsWith(QStringLiteral("unknown command")));
    // The answer also names the kind of flow, and the session query below shows that the command
    // took effect on the server itself.
    EXPECT_TRUE(ask("release " + QByteArray::number(begin.actionId) + "\n").startsWith(QStringLiteral("released register")));
    EXPECT_TRUE(runTask(client->registerSession(begin.actionId)).released);

    // Ten bytes over the limit and no newline among them: the channel must hang up instead of
    // collecting an endless line.
    admin.write(QByteArray(DevAdminChannel::kMaxLineBytes + 10, 'x'));
    EXPECT_TRUE(spinUntil([&] { return admin.state() == QLocalSocket::UnconnectedState; }));
}

} // namespace
} // namespace orvane::test
