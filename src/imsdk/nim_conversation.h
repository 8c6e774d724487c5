#pragma once

#include "imsdk/nim_message.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

enum class NimLastMessageState { Default = 0, Revoked = 1, ClientFill = 2 };

// The last message of a conversation as the conversation record carries it.
struct NimLastMessage
{
    NimLastMessageState lastMessageState = NimLastMessageState::Default;
    NimMessageRefer messageRefer;
    NimMessageType messageType = NimMessageType::Text;
    std::optional<QString> text;
    std::optional<NimAttachment> attachment;
    std::optional<QString> serverExtension;
    std::optional<QString> revokeAccountId;

    bool operator==(const NimLastMessage &) const = default;
};

// One conversation of the cloud or the local conversation service.
struct NimConversation
{
    QString conversationId;
    NimConversationType type = NimConversationType::Unknown;
    std::optional<QString> name;
    std::optional<QString> avatar;
    bool mute = false;
    bool stickTop = false;
    int unreadCount = 0;
    std::optional<NimLastMessage> lastMessage;
    qint64 createTime = 0;
    qint64 updateTime = 0;

    bool operator==(const NimConversation &) const = default;
};

// One page of a conversation listing; `offset` is where the next page starts.
struct NimConversationPage
{
    qint64 offset = 0;
    bool finished = true;
    QList<NimConversation> conversationList;
};

// The three parts of an IM conversation id: owner account, type and target.
struct NimConversationIdParts
{
    QString ownerId;
    NimConversationType type = NimConversationType::Unknown;
    QString targetId;
};

// Splits "owner|type|target"; none unless there are three non-empty parts and the type is
// 1, 2 or 3.
std::optional<NimConversationIdParts> splitNimConversationId(const QString &conversationId);
// The order of conversation tables: stick-top first, then the newer update, then the id.
bool nimConversationBefore(const NimConversation &a, const NimConversation &b);

QString joinNimConversationId(const QString &ownerId, NimConversationType type, const QString &targetId);

} // namespace orvane
