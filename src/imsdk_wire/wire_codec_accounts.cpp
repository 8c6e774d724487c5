// The JSON form of login, team, notification, user and friend records and of the service's
// change events.
#include "imsdk_wire/wire_codec.h"
#include "imsdk_wire/wire_codec_fields.h"

// Shorthand that works only inside ORVANE_WIRE_RECORD, whose generated functions define the Record
// alias it refers to. M(teamId) becomes the key "teamId" paired with &Record::teamId, so renaming
// a member also changes its JSON key, and data written under the old key then reads as if the
// member were missing.
#define M(member) ORVANE_WIRE_FIELD(member)

namespace orvane {

// A member left out of its list is neither written nor read back. Nested records and lists go
// through their own toWire and fromWire. For example, {"team":true,"targetId":"t1"} reads as a
// ServiceMuteEvent with teamType Normal and muted false, while "muted":1 fails the record because
// a number is not a boolean.
ORVANE_WIRE_RECORD(NimLoginClient, M(clientId), M(type), M(os), M(timestamp), M(customTag), M(customClientType))

ORVANE_WIRE_RECORD(NimKickedOfflineDetail, M(reason), M(reasonDesc), M(clientType), M(customClientType))

ORVANE_WIRE_RECORD(NimTeam, M(teamId), M(teamType), M(name), M(avatar), M(ownerAccountId), M(memberCount),
                   M(memberLimit), M(intro), M(announcement), M(serverExtension), M(joinMode), M(createTime),
                   M(updateTime), M(isValidTeam))

ORVANE_WIRE_RECORD(NimTeamMember, M(teamId), M(teamType), M(accountId), M(memberRole), M(teamNick), M(joinTime),
                   M(inTeam))

ORVANE_WIRE_RECORD(NimTeamJoinAction, M(actionType), M(teamId), M(teamType), M(operatorAccountId), M(fromAccountId),
                   M(actionStatus), M(postscript), M(timestamp))

ORVANE_WIRE_RECORD(NimUpdateSelfMemberInfoParams, M(teamNick), M(serverExtension))

ORVANE_WIRE_RECORD(NimCustomNotification, M(senderId), M(receiverId), M(conversationType), M(content), M(time))

ORVANE_WIRE_RECORD(NimBroadcastNotification, M(id), M(senderId), M(content), M(time))

ORVANE_WIRE_RECORD(NimUser, M(accountId), M(name), M(avatar), M(serverExtension), M(updateTime))

ORVANE_WIRE_RECORD(NimFriend, M(accountId), M(alias), M(serverExtension), M(createTime), M(updateTime))

ORVANE_WIRE_RECORD(NimFriendAddApplication, M(applicantAccountId), M(recipientAccountId), M(operatorAccountId),
                   M(postscript), M(status), M(timestamp))

ORVANE_WIRE_RECORD(ServiceTeamEvent, M(kind), M(team), M(members), M(kicked), M(operatorAccountId))

ORVANE_WIRE_RECORD(ServiceFriendEvent, M(kind), M(friendInfo), M(accountId), M(deletionType), M(application),
                   M(users), M(user))

ORVANE_WIRE_RECORD(ServiceMuteEvent, M(team), M(targetId), M(teamType), M(muted))

} // namespace orvane

#undef M
