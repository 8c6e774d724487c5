#pragma once

#include "imsdk_client/net/websocket_service_link.h"
#include "imsdk_host/im_service_host.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_wire/service_connection.h"
#include "imsdk_wire/wire_frame.h"
#include "manual_time.h"

#include <QByteArray>
#include <QList>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>

namespace orvane::test {

// What reaches a link's push sink; only messages are kept.
class RecordingSink final : public ServiceConnection
{
public:
    void deliverMessages(const QList<NimMessage> &messages) override { this->messages += messages; }
    void deliverRevokes(const QList<NimMessageRevokeNotification> &) override {}
    void deliverModified(const QList<NimMessage> &) override {}
    void deliverDeleted(const QList<NimMessageDeletedNotification> &) override {}
    void deliverHistoryCleared(const NimClearHistoryNotification &) override {}
    void deliverCloudConversationCreated(const NimConversation &) override {}
    void deliverCloudConversationsChanged(const QList<NimConversation> &, int) override {}
    void deliverCloudConversationsDeleted(const QStringList &, int) override {}
    void deliverCloudReadTime(const QString &, qint64) override {}
    void deliverKick(const NimKickedOfflineDetail &) override {}
    void deliverTeamEvent(const ServiceTeamEvent &) override {}
    void deliverMuteChange(const ServiceMuteEvent &) override {}
    void deliverCustomNotifications(const QList<NimCustomNotification> &) override {}
    void deliverBroadcasts(const QList<NimBroadcastNotification> &) override {}
    void deliverFriendEvent(const ServiceFriendEvent &) override {}

    QList<NimMessage> messages;
};

// An IM service on a loopback port, with the accounts "alice" and "bob" (tokens "tok-alice",
// "tok-bob"), a manual service clock, and a host and links whose limits run on manual timers.
class NetTest : public ::testing::Test
{
protected:
    NetTest();
    ~NetTest() override;

    // A new host for the service (the fixture starts one), with the upload cap given.
    void startHost(quint16 port = 0, qint64 maxFileBytes = kWireMaxFileBytes);
    std::unique_ptr<WebSocketServiceLink> newLink();
    WireAnswer call(WebSocketServiceLink &link, const QString &method, Json params = Json::object());
    // A link signed in as the account.
    std::unique_ptr<WebSocketServiceLink> signedIn(const QString &account);
    static Json loginParams(const QString &account);

    ManualTime serviceTime;
    ManualTime hostTime;
    ManualTime linkTime;
    std::shared_ptr<ImServiceSide> service;
    std::unique_ptr<ImServiceHost> host;
};

// A WebSocket client on a bare TCP socket: frames are written by hand and nothing is read
// beyond a few kilobytes, like a client that has stopped reading.
class StalledWebSocketClient
{
public:
    explicit StalledWebSocketClient(quint16 port);
    // Whether the service has answered the upgrade.
    bool upgraded();
    void sendText(const QByteArray &payload);

private:
    QTcpSocket socket_;
};

QByteArray textFrame(const QString &method, qint64 id, const Json &params);
NimMessage netTextMessage(const QString &text);

} // namespace orvane::test
