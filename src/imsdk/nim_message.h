#pragma once

#include "imsdk/nim_attachment.h"

#include <QString>
#include <optional>

namespace orvane {

// Values fixed by the IM service.
enum class NimMessageType {
    Invalid = -1,
    Text = 0,
    Image = 1,
    Audio = 2,
    Video = 3,
    Location = 4,
    Notification = 5,
    File = 6,
    AvChat = 7,
    Tip = 10,
    Robot = 11,
    Call = 12,
    Custom = 100,
    ChatroomNotification = 105,
};

enum class NimConversationType { Unknown = 0, P2p = 1, Team = 2, SuperTeam = 3 };

enum class NimMessageSendingState { Unknown = 0, Succeeded = 1, Failed = 2, Sending = 3 };

// Enough of a message to find it again: who, where, which ids and when.
struct NimMessageRefer
{
    QString senderId;
    QString receiverId;
    std::optional<QString> messageClientId;
    QString messageServerId;
    NimConversationType conversationType = NimConversationType::Unknown;
    QString conversationId;
    qint64 createTime = 0; // milliseconds since the epoch

    bool operator==(const NimMessageRefer &) const = default;
};

// One message as a client sees it: the conversation id is the viewing account's, and
// isSelf says whether that account sent it. Empty ids mean none.
struct NimMessage
{
    NimMessageType messageType = NimMessageType::Text;
    QString messageClientId;
    QString messageServerId;
    QString senderId;
    QString receiverId;
    QString conversationId;
    NimConversationType conversationType = NimConversationType::Unknown;
    qint64 createTime = 0; // milliseconds since the epoch; 0 before the service stored it
    std::optional<QString> text;
    std::optional<NimAttachment> attachment;
    std::optional<QString> serverExtension;
    bool isSelf = false;
    NimMessageSendingState sendingState = NimMessageSendingState::Unknown;
    NimAttachmentUploadState attachmentUploadState = NimAttachmentUploadState::Unknown;
    bool modified = false;

    NimMessageRefer refer() const;

    bool operator==(const NimMessage &) const = default;
};

} // namespace orvane
