// The JSON form of messages, conversations and the message service's records.
#include "imsdk_wire/wire_codec.h"
#include "imsdk_wire/wire_codec_fields.h"

// Defined again for this file's records and undefined at the end, so the one-letter macro stays
// confined to the lists below. The argument is both turned into the key text and used as a member
// name, so it must be spelled exactly as the record declares it.
#define M(member) ORVANE_WIRE_FIELD(member)

namespace orvane {

// Each list drives both directions, and its order decides which member is read first: reading
// stops at the first member that fails, leaving the later ones at their defaults. An empty
// optional is written as no key at all, and a missing or null key reads back as the default. So {}
// gives a default record, while [] is refused because it is not an object. A failure in a nested
// record, such as the message inside NimModifyMessageResult, fails the outer one too.
ORVANE_WIRE_RECORD(NimAttachment, M(kind), M(raw), M(path), M(url), M(md5), M(ext), M(name), M(sceneName), M(size),
                   M(width), M(height), M(duration), M(uploadState), M(latitude), M(longitude), M(address),
                   M(notificationType), M(targetIds))

ORVANE_WIRE_RECORD(NimMessageRefer, M(senderId), M(receiverId), M(messageClientId), M(messageServerId),
                   M(conversationType), M(conversationId), M(createTime))

ORVANE_WIRE_RECORD(NimMessage, M(messageType), M(messageClientId), M(messageServerId), M(senderId), M(receiverId),
                   M(conversationId), M(conversationType), M(createTime), M(text), M(attachment),
                   M(serverExtension), M(isSelf), M(sendingState), M(attachmentUploadState), M(modified))

ORVANE_WIRE_RECORD(NimLastMessage, M(lastMessageState), M(messageRefer), M(messageType), M(text), M(attachment),
                   M(serverExtension), M(revokeAccountId))

ORVANE_WIRE_RECORD(NimConversation, M(conversationId), M(type), M(name), M(avatar), M(mute), M(stickTop),
                   M(unreadCount), M(lastMessage), M(createTime), M(updateTime))

ORVANE_WIRE_RECORD(NimConversationPage, M(offset), M(finished), M(conversationList))

ORVANE_WIRE_RECORD(NimMessageListOption, M(conversationId), M(beginTime), M(endTime), M(limit), M(direction),
                   M(onlyLocal))

ORVANE_WIRE_RECORD(NimMessageRevokeNotification, M(messageRefer), M(revokeAccountId), M(postscript))

ORVANE_WIRE_RECORD(NimModifyMessageParams, M(text), M(serverExtension), M(clientAntispamEnabled))

ORVANE_WIRE_RECORD(NimModifyMessageResult, M(errorCode), M(message))

ORVANE_WIRE_RECORD(NimMessageDeletedNotification, M(messageRefer), M(deleteTime))

ORVANE_WIRE_RECORD(NimClearHistoryOption, M(conversationId), M(deleteRoam), M(onlineSync), M(clearMode))

ORVANE_WIRE_RECORD(NimClearHistoryNotification, M(conversationId), M(deleteTime))

ORVANE_WIRE_RECORD(NimAddCollectionParams, M(collectionType), M(collectionData), M(uniqueId), M(serverExtension))

ORVANE_WIRE_RECORD(NimCollection, M(collectionId), M(collectionType), M(collectionData), M(uniqueId),
                   M(serverExtension), M(createTime), M(updateTime))

} // namespace orvane

#undef M
