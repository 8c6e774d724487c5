/*
 * Gives each test its own server and a client pointed at it, and collects the server's log lines
 * while the test runs. The account helpers build on this: one creates accounts directly on the
 * server, the others sign in and make friends through the client. The kept log serves twice, as
 * the source of e-mailed codes and as the explanation printed after a failure.
 */
#include "dev_fixture.h"

#include "devserver/server/dev_accounts.h"
#include "core/base/json_in.h"
#include "run_task.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>
#include <cstdio>

namespace orvane::test {

void DevServerTest::SetUp()
{
    // Server and client share the one ManualTime, so moving it moves both.
    server = std::make_unique<DevServer>(DevServer::Options{}, time, time);
    // Connected before start(), so that lines logged while starting are kept too.
    QObject::connect(server.get(), &DevServer::logged, server.get(), [this](const QString &line) { log.append(line); });
    ASSERT_TRUE(server->start());
    client = std::make_unique<IoCoreClient>(server->apiBase(), time);
}

void DevServerTest::TearDown()
{
    // The server's log explains a failed test (a 500 names its cause only there).
    if (HasFailure()) {
        for (const QString &line : std::as_const(log))
            std::fprintf(stderr, "server: %s\n", qPrintable(line));
    }
    // The client goes before the server it talks to.
    client.reset();
    server.reset();
}

QString DevServerTest::makeAccount(const QString &email, const QString &password, const QString &nickname)
{
    const auto account = server->accounts().create(email, nickname, password);
    // An empty accid means that the account was not created.
    return account ? account->accid : QString();
}

SessionInfo DevServerTest::signIn(const QString &email, const QString &password, const QString &platform)
{
    return runTask(client->login(kDesktopDeviceName, email, password, platform, QString(), QStringLiteral("device-1")));
}

SessionInfo DevServerTest::signedInAccount(const QString &email)
{
    makeAccount(email);
    return signIn(email);
}

void DevServerTest::befriend(const SessionInfo &a, const SessionInfo &b)
{
    const FriendRequestItem request = runTask(client->friendRequestCreate(a.token, std::nullopt, b.accid));
    runTask(client->friendRequestAccept(b.token, request.id));
}

void DevServerTest::befriendAll(const SessionInfo &owner, const QList<SessionInfo> &others)
{
    for (const SessionInfo &other : others)
        befriend(owner, other);
}

QString DevServerTest::lastCodeFor(const QString &email) const
{
    // Takes six digits between "code " and a space: "code 123456 " gives 123456.
    static const QRegularExpression code(QStringLiteral("code (\\d{6}) "));
    // Searched from the newest line back, so a later code wins. A line that names the address but
    // holds no code is passed over.
    for (auto it = log.crbegin(); it != log.crend(); ++it) {
        if (!it->contains(email))
            continue;
        if (const auto m = code.match(*it); m.hasMatch())
            return m.captured(1);
    }
    return QString();
}

DevServerTest::RawReply DevServerTest::raw(const QByteArray &method, const QString &path, const QByteArray &body,
                                           const QByteArray &contentType, const QString &token, const QString &base)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl((base.isEmpty() ? server->apiBase() : base) + path));
    if (!contentType.isEmpty())
        request.setRawHeader("content-type", contentType);
    if (!token.isEmpty())
        request.setRawHeader("authorization", "Bearer " + token.toUtf8());
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit the signal again, and the loop would then
    // wait forever.
    if (!reply->isFinished())
        loop.exec();
    RawReply out;
    // Stays 0 when no HTTP answer came, as the attribute is then unset. A body that is not JSON
    // becomes a null Json.
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = parseJsonIn(reply->readAll()).value_or(Json());
    reply->deleteLater();
    return out;
}

} // namespace orvane::test
