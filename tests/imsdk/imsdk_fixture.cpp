/*
 * Builds the service, the accounts and the clients that the IM tests run against. The constructor
 * makes one service side and, when the test parameter asks for the network, puts a host in front
 * of it. newClient picks the kind of client that matches the transport, and signedIn takes such a
 * client through initialise, login and first sync. Service, host and clients share the fixture's
 * manual time, so a test makes timed behaviour happen by advancing it.
 */
#include "imsdk_fixture.h"

#include "imsdk/nim_conversation.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk_client/net/websocket_service_link.h"
#include "imsdk_host/im_service_host.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_standin/standin_nim_sdk.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QSignalSpy>

namespace orvane::test {

NimInitOptions testInitOptions()
{
    NimInitOptions options;
    options.appKey = testAppKey();
    options.sdkRootDir = QStringLiteral("/tmp/nim-test");
    return options;
}

NimMessage textMessage(const QString &text)
{
    NimMessage message;
    message.messageType = NimMessageType::Text;
    message.text = text;
    return message;
}

// The owner comes first, so one chat has two ids: ov1 reads it under conversationOf("ov1", "ov2")
// and ov2 under the reverse.
QString conversationOf(const QString &owner, const QString &peer)
{
    return joinNimConversationId(owner, NimConversationType::P2p, peer);
}

std::string imTransportName(const ::testing::TestParamInfo<ImTransport> &info)
{
    return info.param == ImTransport::InProcess ? "InProcess" : "Network";
}

// GetParam() can be used here because gtest sets the parameter before it constructs the fixture.
ImSdkTest::ImSdkTest() : service(std::make_shared<ImServiceSide>(testAppKey(), time, permissiveServiceRules()))
{
    for (const QString &account : {QStringLiteral("ov1"), QStringLiteral("ov2"), QStringLiteral("ov3")})
        service->accounts().add(account, tokenOf(account), QStringLiteral("name-") + account);
    if (overNetwork()) {
        host = std::make_unique<ImServiceHost>(service, time);
        // EXPECT, because ASSERT expands to a return statement with a value, which a constructor
        // cannot hold.
        EXPECT_TRUE(host->listen());
    }
}

// Clients leave before the host that serves them.
ImSdkTest::~ImSdkTest() { clients_.clear(); }

// Drops the first two characters, so "ov1" gives "tok-1".
QString ImSdkTest::tokenOf(const QString &account) { return QStringLiteral("tok-") + account.mid(2); }

ClientNimSdk &ImSdkTest::newClient(ClientDevice device)
{
    if (overNetwork()) {
        auto link = std::make_unique<WebSocketServiceLink>(QUrl(host->imUrl()), time);
        clients_.push_back(std::make_unique<ClientNimSdk>(std::move(link), time, time, std::move(device)));
    } else {
        clients_.push_back(std::make_unique<StandInNimSdk>(service, time, std::move(device)));
    }
    // The reference survives later calls: a growing vector moves its unique_ptrs, not the clients
    // they own.
    return *clients_.back();
}

ClientNimSdk &ImSdkTest::signedIn(const QString &account, ClientDevice device)
{
    ClientNimSdk &client = newClient(std::move(device));
    EXPECT_TRUE(runTask(client.initialize(testInitOptions())).ok());
    // The spy is attached before login, so a sync that ends while login is still being waited for
    // is counted too.
    QSignalSpy synced(&client.localConversationService(), &NimConversationService::syncFinished);
    const NimStatus login = runTask(client.loginService().login(account, tokenOf(account), {}));
    EXPECT_TRUE(login.ok()) << login.code;
    EXPECT_TRUE(spinUntil([&] { return synced.count() == 1; }));
    return client;
}

void ImSdkTest::settle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    if (!overNetwork())
        return;
    for (const auto &client : clients_) {
        auto *link = qobject_cast<WebSocketServiceLink *>(&client->serviceLink());
        // A link that is down is skipped, so settle can be called in the middle of an outage.
        if (link && link->connected())
            runTask(link->call(QStringLiteral("ping"), Json::object()));
    }
    // Pushes that came in during the pings may have queued further events, which get their turns
    // here.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

} // namespace orvane::test
