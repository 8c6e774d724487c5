#pragma once

#include "core/records/auth_records.h"
#include "core/api/io_core_client.h"
#include "devserver/server/dev_server.h"
#include "manual_time.h"

#include <QList>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace orvane::test {

// A development server in memory on free loopback ports, with time that moves only when the
// test says so, and the project's own client pointed at it.
class DevServerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new account made directly on the server (no e-mail flow); answers its accid.
    QString makeAccount(const QString &email, const QString &password = QStringLiteral("Passw0rd!"),
                        const QString &nickname = QStringLiteral("测试用户"));
    // Signs in through the client ("windows", the desktop device name).
    SessionInfo signIn(const QString &email, const QString &password = QStringLiteral("Passw0rd!"),
                       const QString &platform = QStringLiteral("windows"));
    // makeAccount then signIn.
    SessionInfo signedInAccount(const QString &email);
    // Makes the accounts friends through the product API (a request and its acceptance), as
    // the server lets only friends write to each other and share teams.
    void befriend(const SessionInfo &a, const SessionInfo &b);
    // Makes `owner` a friend of each of the others.
    void befriendAll(const SessionInfo &owner, const QList<SessionInfo> &others);
    // The last e-mail code the server logged for the address; empty when none.
    QString lastCodeFor(const QString &email) const;

    // A raw request to the API (for input the client never sends); answers status and body.
    struct RawReply
    {
        int status = 0;
        Json body;
    };
    RawReply raw(const QByteArray &method, const QString &path, const QByteArray &body = {},
                 const QByteArray &contentType = "application/json", const QString &token = {},
                 const QString &base = {});

    ManualTime time;
    std::unique_ptr<DevServer> server;
    std::unique_ptr<IoCoreClient> client;
    QStringList log;
};

} // namespace orvane::test
