#pragma once

#include "core/base/json.h"
#include "imsdk/nim_attachment.h"
#include "imsdk/nim_conversation.h"
#include "imsdk/nim_friend_records.h"
#include "imsdk/nim_login.h"
#include "imsdk/nim_message_records.h"
#include "imsdk/nim_notification_records.h"
#include "imsdk/nim_storage_records.h"
#include "imsdk/nim_team.h"
#include "imsdk_wire/service_connection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

// The JSON form of the SDK layer's records as they cross between client and service (and as
// the service stores them). Every toWire has a fromWire that reads it back unchanged.
// fromWire reads outside input: it never throws and answers false for a value of the wrong
// shape (a missing member takes its default; a member of the wrong type, an enum value out
// of range, an integer that does not fit, fail), leaving `out` in an unspecified state.

Json toWire(const QString &value);
bool fromWire(const Json &json, QString &out);
Json toWire(const QStringList &value);
bool fromWire(const Json &json, QStringList &out);

Json toWire(const NimAttachment &value);
bool fromWire(const Json &json, NimAttachment &out);
Json toWire(const NimMessageRefer &value);
bool fromWire(const Json &json, NimMessageRefer &out);
Json toWire(const NimMessage &value);
bool fromWire(const Json &json, NimMessage &out);
Json toWire(const NimLastMessage &value);
bool fromWire(const Json &json, NimLastMessage &out);
Json toWire(const NimConversation &value);
bool fromWire(const Json &json, NimConversation &out);
Json toWire(const NimConversationPage &value);
bool fromWire(const Json &json, NimConversationPage &out);

Json toWire(const NimMessageListOption &value);
bool fromWire(const Json &json, NimMessageListOption &out);
Json toWire(const NimMessageRevokeNotification &value);
bool fromWire(const Json &json, NimMessageRevokeNotification &out);
Json toWire(const NimModifyMessageParams &value);
bool fromWire(const Json &json, NimModifyMessageParams &out);
Json toWire(const NimModifyMessageResult &value);
bool fromWire(const Json &json, NimModifyMessageResult &out);
Json toWire(const NimMessageDeletedNotification &value);
bool fromWire(const Json &json, NimMessageDeletedNotification &out);
Json toWire(const NimClearHistoryOption &value);
bool fromWire(const Json &json, NimClearHistoryOption &out);
Json toWire(const NimClearHistoryNotification &value);
bool fromWire(const Json &json, NimClearHistoryNotification &out);
Json toWire(const NimAddCollectionParams &value);
bool fromWire(const Json &json, NimAddCollectionParams &out);
Json toWire(const NimCollection &value);
bool fromWire(const Json &json, NimCollection &out);

Json toWire(const NimLoginClient &value);
bool fromWire(const Json &json, NimLoginClient &out);
Json toWire(const NimKickedOfflineDetail &value);
bool fromWire(const Json &json, NimKickedOfflineDetail &out);

Json toWire(const NimTeam &value);
bool fromWire(const Json &json, NimTeam &out);
Json toWire(const NimTeamMember &value);
bool fromWire(const Json &json, NimTeamMember &out);
Json toWire(const NimTeamJoinAction &value);
bool fromWire(const Json &json, NimTeamJoinAction &out);
Json toWire(const NimUpdateSelfMemberInfoParams &value);
bool fromWire(const Json &json, NimUpdateSelfMemberInfoParams &out);

Json toWire(const NimCustomNotification &value);
bool fromWire(const Json &json, NimCustomNotification &out);
Json toWire(const NimBroadcastNotification &value);
bool fromWire(const Json &json, NimBroadcastNotification &out);
Json toWire(const NimUser &value);
bool fromWire(const Json &json, NimUser &out);
Json toWire(const NimFriend &value);
bool fromWire(const Json &json, NimFriend &out);
Json toWire(const NimFriendAddApplication &value);
bool fromWire(const Json &json, NimFriendAddApplication &out);

Json toWire(const ServiceTeamEvent &value);
bool fromWire(const Json &json, ServiceTeamEvent &out);
Json toWire(const ServiceFriendEvent &value);
bool fromWire(const Json &json, ServiceFriendEvent &out);
Json toWire(const ServiceMuteEvent &value);
bool fromWire(const Json &json, ServiceMuteEvent &out);

// Scalars: integers must fit the target; booleans are only true and false.
bool fromWire(const Json &json, bool &out);
bool fromWire(const Json &json, int &out);
bool fromWire(const Json &json, qint64 &out);
bool fromWire(const Json &json, double &out);

// Enums: their integer value, and only a value the enum lists.
bool fromWire(const Json &json, NimMessageType &out);
bool fromWire(const Json &json, NimConversationType &out);
bool fromWire(const Json &json, NimMessageSendingState &out);
bool fromWire(const Json &json, NimAttachmentKind &out);
bool fromWire(const Json &json, NimAttachmentUploadState &out);
bool fromWire(const Json &json, NimNotificationType &out);
bool fromWire(const Json &json, NimQueryDirection &out);
bool fromWire(const Json &json, NimClearHistoryMode &out);
bool fromWire(const Json &json, NimLastMessageState &out);
bool fromWire(const Json &json, NimLoginClientType &out);
bool fromWire(const Json &json, NimKickedOfflineReason &out);
bool fromWire(const Json &json, NimTeamType &out);
bool fromWire(const Json &json, NimTeamMemberRole &out);
bool fromWire(const Json &json, NimTeamJoinMode &out);
bool fromWire(const Json &json, NimTeamJoinActionType &out);
bool fromWire(const Json &json, NimTeamJoinActionStatus &out);
bool fromWire(const Json &json, NimFriendDeletionType &out);
bool fromWire(const Json &json, NimFriendApplicationStatus &out);
bool fromWire(const Json &json, ServiceTeamEvent::Kind &out);
bool fromWire(const Json &json, ServiceFriendEvent::Kind &out);

// The templates below call fromWire unqualified: the overloads for types outside this
// namespace (scalars, std::optional) must be declared before them, ADL does not find those.
template<typename T>
bool fromWire(const Json &json, std::optional<T> &out)
{
    if (json.is_null()) {
        out.reset();
        return true;
    }
    T value{};
    if (!fromWire(json, value))
        return false;
    out = std::move(value);
    return true;
}

// A list is a JSON array of its items' forms.
template<typename T>
Json toWire(const QList<T> &values)
{
    Json array = Json::array();
    for (const T &value : values)
        array.push_back(toWire(value));
    return array;
}

template<typename T>
bool fromWire(const Json &json, QList<T> &out)
{
    if (!json.is_array())
        return false;
    out.clear();
    out.reserve(qsizetype(json.size()));
    for (const Json &item : json) {
        T value;
        if (!fromWire(item, value))
            return false;
        out.append(std::move(value));
    }
    return true;
}

// Reads `json[key]` into `out` when present and not null; false when present with the wrong
// shape. Answers true (and leaves `out`) when the member is missing.
template<typename T>
bool wireMember(const Json &json, const char *key, T &out)
{
    if (!json.is_object())
        return false;
    const auto found = json.find(key);
    if (found == json.end() || found->is_null())
        return true;
    return fromWire(*found, out);
}

} // namespace orvane
