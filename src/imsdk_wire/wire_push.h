#pragma once

#include "core/base/json.h"
#include "imsdk_wire/service_connection.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace orvane {

// The service's side of pushes: each delivery becomes a push frame (see PROTOCOL.md) whose
// text goes to `send`.
class WirePushWriter final : public ServiceConnection
{
public:
    explicit WirePushWriter(std::function<void(QByteArray)> send);

    void deliverMessages(const QList<NimMessage> &messages) override;
    void deliverRevokes(const QList<NimMessageRevokeNotification> &notifications) override;
    void deliverModified(const QList<NimMessage> &messages) override;
    void deliverDeleted(const QList<NimMessageDeletedNotification> &notifications) override;
    void deliverHistoryCleared(const NimClearHistoryNotification &notification) override;
    void deliverCloudConversationCreated(const NimConversation &conversation) override;
    void deliverCloudConversationsChanged(const QList<NimConversation> &conversations, int totalUnread) override;
    void deliverCloudConversationsDeleted(const QStringList &conversationIds, int totalUnread) override;
    void deliverCloudReadTime(const QString &conversationId, qint64 readTime) override;
    void deliverKick(const NimKickedOfflineDetail &detail) override;
    void deliverTeamEvent(const ServiceTeamEvent &event) override;
    void deliverMuteChange(const ServiceMuteEvent &event) override;
    void deliverCustomNotifications(const QList<NimCustomNotification> &notifications) override;
    void deliverBroadcasts(const QList<NimBroadcastNotification> &notifications) override;
    void deliverFriendEvent(const ServiceFriendEvent &event) override;

private:
    void push(const char *event, Json data);

    std::function<void(QByteArray)> send_;
};

// The client's side: hands one push to the typed interface. False (nothing delivered) for
// an unknown event or data of the wrong shape.
bool readWirePush(const QString &event, const Json &data, ServiceConnection &to);

} // namespace orvane
