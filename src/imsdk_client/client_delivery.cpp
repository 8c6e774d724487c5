/*
 * Takes what the service pushes to a signed-in client and passes it on to the listeners. Each
 * deliver method copies its arguments into a closure and hands it to later(), which queues it as a
 * turn and runs it only if the session that was current on arrival is still the current one.
 * Inside the turn, a push that concerns the local database is written there before its stream
 * emits, so a listener that reads back finds the new state. Conversation rows that changed are
 * published as well, through the client core.
 */
#include "imsdk_client/client_delivery.h"

#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_friend_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk/nim_message_service.h"
#include "imsdk/nim_notification_service.h"
#include "imsdk/nim_settings_service.h"
#include "imsdk/nim_team_service.h"
#include "imsdk/nim_user_service.h"
#include "imsdk_client/client_core.h"
#include "imsdk_client/client_local_db.h"

namespace orvane {

ClientDelivery::ClientDelivery(ClientCore &client) : client_(client) {}

void ClientDelivery::later(std::function<void()> work)
{
    // The serial is read when the push arrives and compared when its turn comes. If it was 4 on
    // arrival and the user has signed out and in again since, the numbers differ and the work is
    // dropped, so one account's data never lands in the next one's database.
    const quint64 serial = client_.sessionSerial();
    client_.turns().post([this, serial, work = std::move(work)] {
        // The account check covers a push that arrived with nobody signed in: the serial may still
        // match, but there is no account whose database could take the data.
        if (client_.sessionSerial() == serial && !client_.account().isEmpty())
            work();
    });
}

void ClientDelivery::deliverMessages(const QList<NimMessage> &messages)
{
    later([this, messages] {
        // One entry per message, each a snapshot of the row at that point. Two countable messages
        // that open a conversation publish it twice: first as created with one unread, then as
        // changed with two.
        QList<std::pair<NimConversation, bool>> touched;
        for (const NimMessage &m : messages) {
            // The user's own messages, such as those sent from another device, and notification
            // messages are stored but add nothing to the unread count.
            const bool countUnread = !m.isSelf && m.messageType != NimMessageType::Notification;
            touched.append(client_.db().noteMessage(m, countUnread));
        }
        Q_EMIT client_.streams().messages->messagesReceived(messages);
        for (const auto &[conversation, created] : touched)
            client_.publishLocal(conversation, created);
    });
}

void ClientDelivery::deliverRevokes(const QList<NimMessageRevokeNotification> &notifications)
{
    later([this, notifications] {
        QList<NimConversation> changed;
        // revokeMessage() returns a row only when the revoked message was the conversation's last
        // one. Revoking an older message leaves the row as it was, so there is nothing to publish
        // for it, yet the notification itself still goes out below.
        for (const NimMessageRevokeNotification &n : notifications) {
            if (auto c = client_.db().revokeMessage(n.messageRefer, n.revokeAccountId))
                changed.append(*c);
        }
        Q_EMIT client_.streams().messages->revokeNotifications(notifications);
        for (const NimConversation &c : changed)
            client_.publishLocal(c, false);
    });
}

void ClientDelivery::deliverModified(const QList<NimMessage> &messages)
{
    later([this, messages] {
        QList<NimConversation> changed;
        for (const NimMessage &m : messages) {
            // A conversation shows only its last message, so an edit further back updates the
            // stored message without publishing a row.
            if (auto c = client_.db().modifyMessage(m))
                changed.append(*c);
        }
        Q_EMIT client_.streams().messages->messagesModified(messages);
        for (const NimConversation &c : changed)
            client_.publishLocal(c, false);
    });
}

void ClientDelivery::deliverDeleted(const QList<NimMessageDeletedNotification> &notifications)
{
    later([this, notifications] {
        QList<NimConversation> changed;
        for (const NimMessageDeletedNotification &n : notifications) {
            // When the deleted message was the last one, the returned row already shows the newest
            // message that remains, or none.
            if (auto c = client_.db().removeMessage(n.messageRefer))
                changed.append(*c);
        }
        Q_EMIT client_.streams().messages->messagesDeleted(notifications);
        for (const NimConversation &c : changed)
            client_.publishLocal(c, false);
    });
}

void ClientDelivery::deliverHistoryCleared(const NimClearHistoryNotification &notification)
{
    later([this, notification] {
        // Empty when the conversation has no local row. The listeners still hear that the history
        // was cleared, but no row is published.
        const auto changed = client_.db().clearMessages(notification.conversationId);
        Q_EMIT client_.streams().messages->historyCleared(notification);
        if (changed)
            client_.publishLocal(*changed, false);
    });
}

void ClientDelivery::deliverCloudConversationCreated(const NimConversation &conversation)
{
    // Cloud conversations are only passed on: these pushes neither read nor write the local
    // database.
    later([this, conversation] { Q_EMIT client_.streams().cloud->conversationCreated(conversation); });
}

void ClientDelivery::deliverCloudConversationsChanged(const QList<NimConversation> &conversations, int totalUnread)
{
    later([this, conversations, totalUnread] {
        Q_EMIT client_.streams().cloud->conversationsChanged(conversations);
        // The total comes with the push and goes out after the rows, so a listener to the total
        // has already been given the changes behind it.
        Q_EMIT client_.streams().cloud->totalUnreadCountChanged(totalUnread);
    });
}

void ClientDelivery::deliverCloudConversationsDeleted(const QStringList &conversationIds, int totalUnread)
{
    later([this, conversationIds, totalUnread] {
        Q_EMIT client_.streams().cloud->conversationsDeleted(conversationIds);
        Q_EMIT client_.streams().cloud->totalUnreadCountChanged(totalUnread);
    });
}

void ClientDelivery::deliverCloudReadTime(const QString &conversationId, qint64 readTime)
{
    later([this, conversationId, readTime] {
        Q_EMIT client_.streams().cloud->conversationReadTimeUpdated(conversationId, readTime);
    });
}

void ClientDelivery::deliverKick(const NimKickedOfflineDetail &detail)
{
    later([this, detail] {
        // The service has already dropped the session, hence false: there is nothing left to close
        // there. Ending it first means that listeners to the kick find the session over, and that
        // pushes still queued for it fail the serial check in later().
        client_.endSession(false);
        Q_EMIT client_.streams().login->kickedOffline(detail);
        client_.setStatus(NimLoginStatus::Logout);
    });
}

void ClientDelivery::deliverTeamEvent(const ServiceTeamEvent &event)
{
    later([this, event] {
        NimTeamService *teams = client_.streams().teams;
        using Kind = ServiceTeamEvent::Kind;
        // MemberLeft and MemberKicked count as still in, as they report on the members listed in
        // the event. A team that was left or dismissed stays in the database, only marked as not
        // joined.
        const bool stillIn = event.kind != Kind::Left && event.kind != Kind::Dismissed;
        // Stored before the switch, so a listener that looks the team up gets the data the event
        // carries. The result is set only if a conversation's name or avatar really changed.
        const std::optional<NimConversation> renamed = client_.db().putTeam(event.team, stillIn);
        switch (event.kind) {
        case Kind::Created: Q_EMIT teams->teamCreated(event.team); break;
        case Kind::Dismissed: Q_EMIT teams->teamDismissed(event.team); break;
        case Kind::Joined: Q_EMIT teams->teamJoined(event.team); break;
        case Kind::InfoUpdated: Q_EMIT teams->teamInfoUpdated(event.team); break;
        case Kind::Left: Q_EMIT teams->teamLeft(event.team, event.kicked); break;
        case Kind::MemberJoined: Q_EMIT teams->teamMemberJoined(event.members); break;
        case Kind::MemberLeft: Q_EMIT teams->teamMemberLeft(event.members); break;
        case Kind::MemberInfoUpdated: Q_EMIT teams->teamMemberInfoUpdated(event.members); break;
        case Kind::MemberKicked: Q_EMIT teams->teamMemberKicked(event.operatorAccountId, event.members); break;
        }
        // A renamed team's row follows at once, not at the next message.
        if (renamed)
            client_.publishLocal(*renamed, false);
    });
}

void ClientDelivery::deliverMuteChange(const ServiceMuteEvent &event)
{
    later([this, event] {
        // The event names a target, not a conversation, so the type has to be worked out to build
        // the id. Without the team flag it is P2p and teamType is not looked at; with it, Super
        // gives SuperTeam and any other team type gives Team.
        const NimConversationType type = !event.team ? NimConversationType::P2p
                                         : event.teamType == NimTeamType::Super ? NimConversationType::SuperTeam
                                                                                : NimConversationType::Team;
        const QString id = joinNimConversationId(client_.account(), type, event.targetId);
        // Muting does not open a conversation: without a local row this step is skipped, and the
        // settings stream alone reports the change.
        if (auto local = client_.db().conversation(id)) {
            local->mute = event.muted;
            client_.db().putConversation(*local);
            client_.publishLocal(*local, false);
        }
        const NimMessageMuteMode mode = event.muted ? NimMessageMuteMode::On : NimMessageMuteMode::Off;
        if (event.team)
            Q_EMIT client_.streams().settings->teamMessageMuteModeChanged(event.targetId, event.teamType, mode);
        else
            Q_EMIT client_.streams().settings->p2pMessageMuteModeChanged(event.targetId, mode);
    });
}

void ClientDelivery::deliverCustomNotifications(const QList<NimCustomNotification> &notifications)
{
    later([this, notifications] {
        Q_EMIT client_.streams().notifications->customNotificationsReceived(notifications);
    });
}

void ClientDelivery::deliverBroadcasts(const QList<NimBroadcastNotification> &notifications)
{
    later([this, notifications] {
        Q_EMIT client_.streams().notifications->broadcastNotificationsReceived(notifications);
    });
}

void ClientDelivery::deliverFriendEvent(const ServiceFriendEvent &event)
{
    later([this, event] {
        NimFriendService *friends = client_.streams().friends;
        NimUserService *users = client_.streams().users;
        using Kind = ServiceFriendEvent::Kind;
        // One push type serves two streams: the friend and application kinds go to the friend
        // service, the profile and block list kinds to the user service. The kind also decides
        // which fields of the event are read.
        switch (event.kind) {
        case Kind::FriendAdded: Q_EMIT friends->friendAdded(event.friendInfo); break;
        case Kind::FriendDeleted: Q_EMIT friends->friendDeleted(event.accountId, event.deletionType); break;
        case Kind::FriendInfoChanged: Q_EMIT friends->friendInfoChanged(event.friendInfo); break;
        case Kind::ApplicationReceived: Q_EMIT friends->friendApplicationReceived(event.application); break;
        case Kind::ApplicationRejected: Q_EMIT friends->friendApplicationRejected(event.application); break;
        case Kind::UserProfilesChanged: Q_EMIT users->userProfilesChanged(event.users); break;
        case Kind::BlockListAdded: Q_EMIT users->blockListAdded(event.user); break;
        case Kind::BlockListRemoved: Q_EMIT users->blockListRemoved(event.accountId); break;
        }
    });
}

} // namespace orvane
