#pragma once

#include "core/records/auth_records.h"
#include "core/api/io_core_client.h"
#include "devserver/server/dev_server.h"
#include "imsdk/nim_message.h"
#include "imsdk/nim_sdk.h"
#include "manual_time.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace orvane::test {

// One signed-in copy of the program's IM side: the SDK the program builds, pointed at the
// development server's IM link, with what its receive stream delivered.
struct ImClient
{
    QTemporaryDir folder;
    std::unique_ptr<NimSdk> sdk;
    QList<NimMessage> received;
};

// A development server started by the test on free loopback ports (memory, or a file that
// outlives a restart) and the program's own product client pointed at it.
class EndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts (or starts again) the server on the options: on ports of its own choosing, which a
    // restart does not get back, unless useFixedPorts came first.
    void startServer();
    void stopServer();
    // The next starts listen on two free ports below the system's ephemeral range, which a
    // restart can take again: an ephemeral port freed by a stop may go to any other process.
    void useFixedPorts();

    // An account made through the e-mail registration flow, the code read from the server's log.
    SessionInfo registerAccount(const QString &email, const QString &password = QStringLiteral("Passw0rd!"));
    SessionInfo signIn(const QString &email, const QString &password = QStringLiteral("Passw0rd!"),
                       IoCoreClient *through = nullptr);
    void befriend(const SessionInfo &from, const SessionInfo &to);
    // The IM side signed in with the IM token the product API hands out.
    std::unique_ptr<ImClient> signInIm(const SessionInfo &session);
    QString lastCodeFor(const QString &email) const;

    ManualTime time;
    DevServer::Options options;
    std::unique_ptr<DevServer> server;
    std::unique_ptr<IoCoreClient> client;
    QStringList log;
};

} // namespace orvane::test
