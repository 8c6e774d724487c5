/*
 * Builds the recalled form of a chat message by filling a fresh record field by field, so whatever
 * is not copied falls back to its default.
 */
#include "im/send/message_ops_local_recall.h"

#include "core/records/chat_message.h"

namespace orvane {

ChatMessage applyLocalRecall(const ChatMessage &message, const std::optional<QString> &recalledBy)
{
    // Because this starts from an empty record and not from a copy, a field added to ChatMessage
    // is lost on recall unless it is also copied here.
    ChatMessage recalled;
    recalled.id = message.id;
    recalled.senderAccid = message.senderAccid;
    recalled.receiverAccid = message.receiverAccid;
    recalled.clientMsgId = message.clientMsgId;
    recalled.serverMsgId = message.serverMsgId;
    recalled.senderNickname = message.senderNickname;
    recalled.body = message.body;
    recalled.sentAt = message.sentAt;
    recalled.status = QStringLiteral("recalled");
    recalled.kind = QStringLiteral("text");
    recalled.recalled = true;
    recalled.videoProcessing = false;
    recalled.videoUntranscoded = false;
    // Only the presence of a value is tested, so a given but empty recaller still wins over the
    // message's own.
    if (recalledBy)
        recalled.recalledBy = recalledBy;
    else if (message.recalledBy)
        recalled.recalledBy = message.recalledBy;
    else
        recalled.recalledBy = message.senderAccid;
    recalled.coreBacked = message.coreBacked;
    recalled.readAvailable = message.readAvailable;
    recalled.readCount = message.readCount;
    recalled.readTotal = message.readTotal;
    recalled.allRead = message.allRead;
    return recalled;
}

} // namespace orvane
