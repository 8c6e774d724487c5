/*
 * Checks that messages, conversations and unread counts outlive the service objects that wrote
 * them. The fixture builds the service over a database path, hosts it on a loopback port, and can
 * tear both down and rebuild them while the clients live on. Clients connect through WebSocket
 * links, and service, host and clients share one manual clock, so the test decides when a timed
 * reconnect falls due. The test sends, stops, restarts, waits for both logins, then reads the
 * state back and sends again.
 */
#include "imsdk_fixture.h"

#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk/nim_message_service.h"
#include "imsdk_client/client_local_db.h"
#include "imsdk_client/client_reconnect.h"
#include "imsdk_client/net/websocket_service_link.h"
#include "imsdk_host/im_service_host.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_rules.h"
#include "run_task.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace orvane::test {
namespace {

// Two clients in separate connections to a service process that keeps its state in a file,
// and that process restarting between them.
class ServiceRestart : public ::testing::Test
{
protected:
    ServiceRestart() { start(); }
    ~ServiceRestart() override
    {
        // Clients go before the host, so their links close while the other end still exists.
        clients_.clear();
        host_.reset();
    }

    void start()
    {
        service_ = std::make_shared<ImServiceSide>(testAppKey(), time_, permissiveServiceRules(),
                                                   folder_.filePath(QStringLiteral("im.db")));
        for (const QString &account : {QStringLiteral("ov1"), QStringLiteral("ov2")}) {
            // A restart reopens the same database, where the accounts may already be, so an
            // account is added only if absent. The token is "tok-" plus the name without its first
            // two characters: ov1 gets tok-1.
            if (!service_->accounts().exists(account))
                service_->accounts().add(account, QStringLiteral("tok-") + account.mid(2));
        }
        host_ = std::make_unique<ImServiceHost>(service_, time_);
        // The first start passes port 0, which lets the system pick a free port. Keeping the
        // chosen one in port_ makes a restart listen where the clients' links already point.
        ASSERT_TRUE(host_->listen(QHostAddress(QHostAddress::LocalHost), port_));
        port_ = host_->port();
    }
    // The process ends: connections drop, memory is gone; only the file stays.
    void stop()
    {
        // The host was handed a shared pointer to the service, so it is dropped first; then the
        // reset of service_ can let the service go.
        host_.reset();
        service_.reset();
    }

    // The reference stays good until clients_ is cleared: the vector holds pointers, so its growth
    // does not move a client. The spy is attached before login, because a sync that finished
    // earlier would go uncounted.
    ClientNimSdk &signedIn(const QString &account)
    {
        auto link = std::make_unique<WebSocketServiceLink>(QUrl(host_->imUrl()), time_);
        clients_.push_back(std::make_unique<ClientNimSdk>(std::move(link), time_, time_));
        ClientNimSdk &client = *clients_.back();
        EXPECT_TRUE(runTask(client.initialize(testInitOptions())).ok());
        QSignalSpy synced(&client.localConversationService(), &NimConversationService::syncFinished);
        EXPECT_TRUE(runTask(client.loginService().login(account, QStringLiteral("tok-") + account.mid(2), {})).ok());
        EXPECT_TRUE(spinUntil([&] { return synced.count() == 1; }));
        return client;
    }

    // Members are destroyed in reverse order, so the folder and the clock outlive the service,
    // host and clients that use them.
    QTemporaryDir folder_;
    ManualTime time_;
    quint16 port_ = 0;
    std::shared_ptr<ImServiceSide> service_;
    std::unique_ptr<ImServiceHost> host_;
    std::vector<std::unique_ptr<ClientNimSdk>> clients_;
};

TEST_F(ServiceRestart, WhatTheServiceAcknowledgedSurvivesItsRestart)
{
    ClientNimSdk &alice = signedIn(QStringLiteral("ov1"));
    ClientNimSdk &bob = signedIn(QStringLiteral("ov2"));
    QList<NimMessage> bobGot;
    QObject::connect(&bob.messageService(), &NimMessageService::messagesReceived,
                     [&](const QList<NimMessage> &m) { bobGot += m; });

    const auto first = runTask(alice.messageService().sendMessage(textMessage("before"), conversationOf("ov1", "ov2")));
    ASSERT_TRUE(first.ok()) << first.code;
    ASSERT_TRUE(spinUntil([&] { return bobGot.size() == 1; }));

    stop();
    // Waiting for the drop to be noticed matters: otherwise the wait for Logined below could be
    // met by the status from before the stop.
    ASSERT_TRUE(spinUntil([&] { return bob.loginService().loginStatus() == NimLoginStatus::Logining; }));
    // Bob's client, away from the service, reads only what its own database holds.
    start();
    // The service listens again before the clock moves, so the first retry has something to
    // connect to.
    time_.advance(ClientReconnect::kFirstDelay);
    ASSERT_TRUE(spinUntil([&] {
        return alice.loginService().loginStatus() == NimLoginStatus::Logined
               && bob.loginService().loginStatus() == NimLoginStatus::Logined;
    }));

    // The history, the cloud conversation and its unread count came through the restart.
    NimMessageListOption history;
    history.conversationId = conversationOf("ov2", "ov1");
    const auto messages = runTask(bob.messageService().getMessageList(history));
    ASSERT_TRUE(messages.ok()) << messages.code;
    ASSERT_EQ(messages.data->size(), 1);
    EXPECT_EQ(messages.data->first().messageServerId, first.data->message.messageServerId);
    const auto cloud = runTask(bob.conversationService().getConversation(conversationOf("ov2", "ov1")));
    ASSERT_TRUE(cloud.ok());
    EXPECT_EQ(cloud.data->unreadCount, 1);

    // And the two go on chatting, ids and times moving on from before.
    const auto second = runTask(alice.messageService().sendMessage(textMessage("after"), conversationOf("ov1", "ov2")));
    ASSERT_TRUE(second.ok()) << second.code;
    // Server ids are strings, so they are compared as numbers; as text, "10" would sort before
    // "9".
    EXPECT_GT(second.data->message.messageServerId.toLongLong(), first.data->message.messageServerId.toLongLong());
    EXPECT_GT(second.data->message.createTime, first.data->message.createTime);
    // A repeated delivery of "before" after the reconnect would show here, as a count beyond two
    // or as the wrong last text.
    ASSERT_TRUE(spinUntil([&] { return bobGot.size() == 2; }));
    EXPECT_EQ(bobGot.last().text, QStringLiteral("after"));
}

} // namespace
} // namespace orvane::test
