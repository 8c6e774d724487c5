// What the server holds against callers that are not the project's client: requests under a
// foreign host name or with a non-JSON body, sign-in code guessing and resends, IM credentials
// that outlive a password reset.
#include "dev_fixture.h"

#include "core/transport/core_exception.h"
#include "core/base/json_in.h"
#include "devserver/server/dev_accounts.h"
#include "im_probe.h"
#include "run_task.h"

#include <QTcpSocket>

namespace orvane::test {
namespace {

// Adds requests written byte by byte to the usual client calls, because the client itself sets the
// host and content type that these tests have to get wrong.
class AuthHardening : public DevServerTest
{
protected:
    // Sends the bytes as they are and answers the status of the reply (0 when none came).
    int rawStatus(const QByteArray &request) { return rawStatusOn(server->apiPort(), request); }
    // Opens a fresh connection for the request and waits until the header block is complete or the
    // peer has closed. The status is the second word of the first line, so "HTTP/1.1 421 ..."
    // gives 421. A reply without a second word counts as 0, like a failed connect.
    int rawStatusOn(quint16 port, const QByteArray &request)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!spinUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
            return 0;
        socket.write(request);
        QByteArray reply;
        spinUntil([&] {
            // Reading comes before the state check, so bytes that arrived together with the close
            // still count.
            reply += socket.readAll();
            return reply.contains("\r\n\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
        });
        const QList<QByteArray> statusLine = reply.left(reply.indexOf("\r\n")).split(' ');
        return statusLine.size() > 1 ? statusLine.at(1).toInt() : 0;
    }

    // Reduces a call to its refusal code as text, empty when it went through. Integer codes are
    // dumped, so 429 becomes "429". The device check is caught ahead of CoreException and gets a
    // name of its own, which tells a newly mailed code from a plain refusal.
    template<typename T>
    static QString codeOf(QCoro::Task<T> task)
    {
        try {
            runTask(std::move(task));
        } catch (const DeviceVerifyRequiredException &) {
            return QStringLiteral("CODE_DEVICE_VERIFY_REQUIRED");
        } catch (const CoreException &e) {
            const Json code = e.code().value_or(Json());
            return code.is_string() ? jsonText(code) : qs(code.dump());
        }
        return QString();
    }
};

// The IM service's port (discovery, files, the WebSocket) holds the same line as the API.
TEST_F(AuthHardening, TheImPortAnswersOnlyItsLoopbackNames)
{
    // The port is known only once the server runs, and the accepted host names include it, so the
    // requests are put together here.
    const QByteArray port = QByteArray::number(server->imPort());
    // The headers a WebSocket handshake needs. The foreign-host row carries them as well, so that
    // the host name is the only thing wrong with it.
    const QByteArray upgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
    // The request is held without the blank line that ends its headers; the loop adds it.
    struct Case
    {
        const char *name;
        QByteArray request;
        int status;
    };
    // A second Host line is refused even though the first is right, and the name is compared
    // without regard to case. The file and upload rows must give 421 as well, which means the host
    // is checked before the path or the body is judged.
    const Case cases[] = {
        {"discovery, rebound name", "GET /lbs/webconf.jsp HTTP/1.1\r\nHost: evil.example\r\n", 421},
        {"discovery, rebound name on the port", "GET /lbs/webconf.jsp HTTP/1.1\r\nHost: evil.example:" + port + "\r\n", 421},
        {"discovery, no host", "GET /lbs/webconf.jsp HTTP/1.1\r\n", 421},
        {"discovery, two hosts",
         "GET /lbs/webconf.jsp HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nHost: evil.example\r\n", 421},
        {"file, rebound name", "GET /nim_default_im/00000000000000000000000000000000/a.png HTTP/1.1\r\nHost: evil.example\r\n", 421},
        {"upload, rebound name", "POST /files HTTP/1.1\r\nHost: evil.example\r\nContent-Length: 0\r\n", 421},
        {"upgrade, rebound name", "GET /im HTTP/1.1\r\nHost: evil.example\r\n" + upgrade, 421},
        {"discovery, loopback", "GET /lbs/webconf.jsp HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n", 200},
        {"discovery, localhost", "GET /lbs/webconf.jsp HTTP/1.1\r\nHost: LOCALHOST:" + port + "\r\n", 200},
        {"upgrade, loopback", "GET /im HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n" + upgrade, 101},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rawStatusOn(server->imPort(), c.request + "\r\n"), c.status);
    }
}

// Two gates stand before a route: the host gives 421, the body type 415. The last request passes
// both and gets as far as the route, which answers 401 for want of a token.
TEST_F(AuthHardening, OnlyTheLoopbackNamesOfThisPortAndJsonBodiesGetThrough)
{
    const QByteArray port = QByteArray::number(server->apiPort());
    // An empty event list is a valid body, so the accepted rows reach 200 and a refusal can only
    // come from the headers.
    const QByteArray body = "{\"events\":[]}";
    struct Case
    {
        const char *name;
        QByteArray headers;
        int status;
    };
    const Case cases[] = {
        {"numeric loopback", "Host: 127.0.0.1:" + port + "\r\nContent-Type: application/json\r\n", 200},
        {"localhost", "Host: localhost:" + port + "\r\nContent-Type: application/json\r\n", 200},
        {"upper-case name, charset", "Host: LocalHost:" + port + "\r\nContent-Type: Application/JSON; charset=utf-8\r\n", 200},
        {"rebound name", "Host: attacker.example:" + port + "\r\nContent-Type: application/json\r\n", 421},
        {"no port", "Host: 127.0.0.1\r\nContent-Type: application/json\r\n", 421},
        {"another port", "Host: 127.0.0.1:1\r\nContent-Type: application/json\r\n", 421},
        {"no host", "Content-Type: application/json\r\n", 421},
        {"text/plain body", "Host: 127.0.0.1:" + port + "\r\nContent-Type: text/plain\r\n", 415},
        {"form body", "Host: 127.0.0.1:" + port + "\r\nContent-Type: application/x-www-form-urlencoded\r\n", 415},
        {"no content type", "Host: 127.0.0.1:" + port + "\r\n", 415},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rawStatus("POST /api/v1/client/events HTTP/1.1\r\n" + c.headers + "Content-Length: "
                            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body),
                  c.status);
    }
    // A request without a body needs no type.
    EXPECT_EQ(rawStatus("POST /api/v1/auth/refresh HTTP/1.1\r\nHost: 127.0.0.1:" + port
                        + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"),
              401);
}

TEST_F(AuthHardening, SignInCodesWaitAMinuteAndWrongOnesLockTheAccount)
{
    const QString accid = makeAccount(QStringLiteral("device@example.com"));
    DevAccount account = *server->accounts().byAccid(accid);
    account.deviceVerification = true;
    server->accounts().update(account);
    // The device id is fixed, so all attempts belong to one device and share its mailed code. An
    // empty code asks for a mail.
    const auto login = [&](const QString &code) {
        return client->login(kDesktopDeviceName, QStringLiteral("device@example.com"), QStringLiteral("Passw0rd!"),
                             QStringLiteral("windows"), code, QStringLiteral("pc-1"));
    };
    EXPECT_EQ(codeOf(login(QString())), QStringLiteral("CODE_DEVICE_VERIFY_REQUIRED"));
    EXPECT_EQ(codeOf(login(QString())), QStringLiteral("429")) << "a second mail within the minute";
    time.advance(std::chrono::seconds(61));
    // This second mail replaces the first, and lastCodeFor below reads the newer one.
    EXPECT_EQ(codeOf(login(QString())), QStringLiteral("CODE_DEVICE_VERIFY_REQUIRED"));

    const QString code = lastCodeFor(QStringLiteral("device@example.com"));
    // Picks a guess that cannot equal the real code, even if that happens to be "000000".
    const QString bad = code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    // The password is right in all of these calls, so it is the wrong codes alone that use up the
    // five attempts. The correct code then comes too late.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(codeOf(login(bad)), QStringLiteral("400"));
    EXPECT_EQ(codeOf(login(code)), QStringLiteral("USER_LOCKED"));
}

// The limit counts UTF-16 code units, not visible characters. A CJK character here takes one unit,
// an emoji two: 32 emoji make 64 and pass, 33 make 66 and are refused.
TEST_F(AuthHardening, NicknamesOfSixtyFourCodeUnitsRegister)
{
    struct Case
    {
        const char *name;
        QString nickname;
        bool accepted;
    };
    const Case cases[] = {
        {"64 CJK", QString(64, QChar(0x4E2D)), true},
        {"65 CJK", QString(65, QChar(0x4E2D)), false},
        {"32 emoji", QString::fromUtf8("😀").repeated(32), true},
        {"33 emoji", QString::fromUtf8("😀").repeated(33), false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own address, from nick1 to nick4, so that an accepted one cannot hold
        // up the next through the pause between mails.
        const QString email = QStringLiteral("nick%1@example.com").arg(++n);
        EXPECT_EQ(codeOf(client->registerBegin(QString(), email, c.nickname)).isEmpty(), c.accepted);
    }
}

// A reset and a renewed IM token both end the account's IM connections, and the old token
// signs in no more.
TEST_F(AuthHardening, PasswordResetAndTokenRenewalRotateTheImCredential)
{
    const SessionInfo session = signedInAccount(QStringLiteral("rotate@example.com"));
    const NimLoginCredential first = runTask(client->fetchNimToken(session.token, false));
    // This connection stays open across the reset, so that its end can be observed.
    ImProbe open(server->imLinkUrl());
    ASSERT_EQ(open.signIn(first.accid, first.token), 200);

    const AuthFlowBegin begin = runTask(client->resetBegin(QString(), QStringLiteral("rotate@example.com")));
    runTask(client->resetVerify(begin.actionId, lastCodeFor(QStringLiteral("rotate@example.com"))));
    runTask(client->resetComplete(begin.actionId, QStringLiteral("N3w-secret")));
    EXPECT_TRUE(spinUntil([&] { return open.pushed(QStringLiteral("login.kicked")); }));
    // A new connection is needed, since the first was ended by the kick. It presents the old pair
    // again, which must fail at sign-in too.
    ImProbe stale(server->imLinkUrl());
    EXPECT_NE(stale.signIn(first.accid, first.token), 200);

    // The reset ended the earlier session as well, so a new one is opened with the new password
    // before a token can be fetched.
    const SessionInfo again = signIn(QStringLiteral("rotate@example.com"), QStringLiteral("N3w-secret"));
    const NimLoginCredential second = runTask(client->fetchNimToken(again.token, false));
    EXPECT_NE(second.token, first.token);
    ImProbe renewed(server->imLinkUrl());
    ASSERT_EQ(renewed.signIn(second.accid, second.token), 200);
    // Passing true asks for a renewal, where false returns the current token. Renewing must end
    // the connection that signed in with the second token, although neither the session nor the
    // password changed.
    const NimLoginCredential third = runTask(client->fetchNimToken(again.token, true));
    EXPECT_TRUE(spinUntil([&] { return renewed.pushed(QStringLiteral("login.kicked")); }));
    ImProbe latest(server->imLinkUrl());
    EXPECT_EQ(latest.signIn(third.accid, third.token), 200);
}

} // namespace
} // namespace orvane::test
