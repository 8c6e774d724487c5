#pragma once

#include "imsdk/nim_conversation.h"
#include "imsdk/nim_friend_records.h"
#include "imsdk/nim_login.h"
#include "imsdk/nim_message_records.h"
#include "imsdk/nim_notification_records.h"
#include "imsdk/nim_team.h"

#include <QList>
#include <QStringList>

namespace orvane {

// A change of a team as one member's clients are told about it.
struct ServiceTeamEvent
{
    enum class Kind { Created, Dismissed, Joined, InfoUpdated, Left, MemberJoined, MemberLeft, MemberInfoUpdated, MemberKicked };
    Kind kind = Kind::InfoUpdated;
    NimTeam team;
    QList<NimTeamMember> members;
    bool kicked = false;
    QString operatorAccountId;
};

// A friend, profile or block-list change of one account.
struct ServiceFriendEvent
{
    enum class Kind {
        FriendAdded,
        FriendDeleted,
        FriendInfoChanged,
        ApplicationReceived,
        ApplicationRejected,
        UserProfilesChanged,
        BlockListAdded,
        BlockListRemoved,
    };
    Kind kind = Kind::FriendAdded;
    NimFriend friendInfo;
    QString accountId;
    NimFriendDeletionType deletionType = NimFriendDeletionType::ByMe;
    NimFriendAddApplication application;
    QList<NimUser> users;
    NimUser user;
};

// A mute setting of one account changed.
struct ServiceMuteEvent
{
    bool team = false;
    QString targetId;
    NimTeamType teamType = NimTeamType::Normal;
    bool muted = false;
};

// How the service side reaches one signed-in client. The service calls these while it
// handles a request; the client must not answer re-entrantly (it posts to its event loop).
class ServiceConnection
{
public:
    virtual ~ServiceConnection();

    virtual void deliverMessages(const QList<NimMessage> &messages) = 0;
    virtual void deliverRevokes(const QList<NimMessageRevokeNotification> &notifications) = 0;
    virtual void deliverModified(const QList<NimMessage> &messages) = 0;
    virtual void deliverDeleted(const QList<NimMessageDeletedNotification> &notifications) = 0;
    virtual void deliverHistoryCleared(const NimClearHistoryNotification &notification) = 0;
    virtual void deliverCloudConversationCreated(const NimConversation &conversation) = 0;
    virtual void deliverCloudConversationsChanged(const QList<NimConversation> &conversations, int totalUnread) = 0;
    virtual void deliverCloudConversationsDeleted(const QStringList &conversationIds, int totalUnread) = 0;
    virtual void deliverCloudReadTime(const QString &conversationId, qint64 readTime) = 0;
    virtual void deliverKick(const NimKickedOfflineDetail &detail) = 0;
    virtual void deliverTeamEvent(const ServiceTeamEvent &event) = 0;
    virtual void deliverMuteChange(const ServiceMuteEvent &event) = 0;
    virtual void deliverCustomNotifications(const QList<NimCustomNotification> &notifications) = 0;
    virtual void deliverBroadcasts(const QList<NimBroadcastNotification> &notifications) = 0;
    virtual void deliverFriendEvent(const ServiceFriendEvent &event) = 0;
};

} // namespace orvane
