/*
 * Builds a message's reference by copying its identifying fields.
 */
#include "imsdk/nim_message.h"

namespace orvane {

NimMessageRefer NimMessage::refer() const
{
    NimMessageRefer refer;
    refer.senderId = senderId;
    refer.receiverId = receiverId;
    // An empty id stays unset, because an optional holding "" would compare unequal to none.
    if (!messageClientId.isEmpty())
        refer.messageClientId = messageClientId;
    refer.messageServerId = messageServerId;
    refer.conversationType = conversationType;
    refer.conversationId = conversationId;
    refer.createTime = createTime;
    return refer;
}

} // namespace orvane
