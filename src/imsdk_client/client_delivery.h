#pragma once

#include "imsdk_wire/service_connection.h"

#include <functional>

namespace orvane {

class ClientCore;

// The stand-in client's end of its link to the service side: every push is taken on a later
// turn of the event loop, applied to the local database, then emitted on the streams. Pushes
// for a session that has ended meanwhile are dropped.
class ClientDelivery : public ServiceConnection
{
public:
    explicit ClientDelivery(ClientCore &client);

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
    void later(std::function<void()> work);

    ClientCore &client_;
};

} // namespace orvane
