/*
 * Runs a development server inside the test and drives it through the product client, as the base
 * of the end-to-end tests. Starting the server also collects its log and makes a client for its
 * address. Registration reads the mailed code back from that log, and the session it yields
 * supplies the tokens for friend requests and the IM sign-in. Server, client and IM sides share
 * one hand-moved clock. Options take effect at the next start, which also replaces the client.
 */
#include "e2e_fixture.h"

#include "core/api/auth_api.h"
#include "fixed_ports.h"
#include "imsdk/nim_login_service.h"
#include "imsdk/nim_message_service.h"
#include "imsdk_client/nim_sdk_factory.h"
#include "run_task.h"

#include <QRegularExpression>
#include <cstdio>

namespace orvane::test {

void EndToEndTest::SetUp()
{
    startServer();
}

void EndToEndTest::TearDown()
{
    // Only the server's log names the cause of a 500.
    if (HasFailure()) {
        for (const QString &line : std::as_const(log))
            std::fprintf(stderr, "server: %s\n", qPrintable(line));
    }
    client.reset();
    stopServer();
}

void EndToEndTest::startServer()
{
    // A restart must let go of the old server first, or its fixed ports would still be taken.
    stopServer();
    server = std::make_unique<DevServer>(options, time, time);
    // The log is not cleared on a restart, so it also keeps the lines of earlier servers.
    QObject::connect(server.get(), &DevServer::logged, server.get(), [this](const QString &line) { log.append(line); });
    ASSERT_TRUE(server->start());
    client = std::make_unique<IoCoreClient>(server->apiBase(), time);
}

void EndToEndTest::stopServer()
{
    server.reset();
}

void EndToEndTest::useFixedPorts()
{
    options.apiPort = freeFixedPort();
    // The first port is passed in so that the second one differs from it.
    options.imPort = freeFixedPort(options.apiPort);
}

SessionInfo EndToEndTest::registerAccount(const QString &email, const QString &password)
{
    const AuthFlowBegin begin = runTask(client->registerBegin(QStringLiteral("e2e-device"), email, QStringLiteral("端到端")));
    const QString code = lastCodeFor(email);
    EXPECT_EQ(code.size(), 6) << "the server logs the registration code";
    runTask(client->registerVerify(begin.actionId, code));
    return runTask(client->registerComplete(begin.actionId, password));
}

SessionInfo EndToEndTest::signIn(const QString &email, const QString &password, IoCoreClient *through)
{
    // Null means the fixture's own client.
    IoCoreClient &api = through ? *through : *client;
    return runTask(api.login(kDesktopDeviceName, email, password, QStringLiteral("windows"), QString(),
                             QStringLiteral("e2e-device")));
}

void EndToEndTest::befriend(const SessionInfo &from, const SessionInfo &to)
{
    const FriendRequestItem sent = runTask(client->friendRequestCreate(from.token, QStringLiteral("你好"), to.accid));
    runTask(client->friendRequestAccept(to.token, sent.id));
}

std::unique_ptr<ImClient> EndToEndTest::signInIm(const SessionInfo &session)
{
    const NimLoginCredential credential = runTask(client->fetchNimToken(session.token, false));
    auto im = std::make_unique<ImClient>();
    im->sdk = createNimSdkFor(server->imLinkUrl(), {}, time, time);
    // Still valid after im is handed to the caller: the object stays where it is on the heap.
    ImClient *raw = im.get();
    // Connected before the login, so messages delivered during it are caught too.
    QObject::connect(&im->sdk->messageService(), &NimMessageService::messagesReceived, &im->sdk->messageService(),
                     [raw](const QList<NimMessage> &messages) { raw->received += messages; });
    NimInitOptions init;
    init.appKey = QString::fromLatin1(DevServer::kDevAppKey);
    init.sdkRootDir = im->folder.path();
    init.keepDatabaseInMemory = true;
    EXPECT_TRUE(runTask(im->sdk->initialize(init)).ok());
    const NimStatus login = runTask(im->sdk->loginService().login(credential.accid, credential.token, {}));
    EXPECT_TRUE(login.ok()) << login.code << " " << login.desc.value_or(QString()).toStdString();
    return im;
}

QString EndToEndTest::lastCodeFor(const QString &email) const
{
    static const QRegularExpression code(QStringLiteral("code (\\d{6}) "));
    // Newest line first, so an address that was sent several codes gets its latest. With no match
    // the result is empty, which registerAccount reports by its length check.
    for (auto it = log.crbegin(); it != log.crend(); ++it) {
        if (!it->contains(email))
            continue;
        if (const auto m = code.match(*it); m.hasMatch())
            return m.captured(1);
    }
    return QString();
}

} // namespace orvane::test
