/*
 * Defines the conversation interface together with the result and option types its calls exchange.
 * Callers work through ConversationApi and await QCoro tasks, while parseCloudMessageSearch is a
 * plain function that fills CloudMessageSearch and its hits from a reply already received. The
 * structs own their values and start out empty.
 */
#pragma once

#include "core/records/chat_card.h"
#include "core/records/chat_message.h"
#include "core/records/conversation_summary.h"
#include "core/records/message_body.h"
#include "core/records/read_receipt.h"

#include <QCoro/QCoroTask>
#include <QList>

namespace orvane {

// A default page has no items and hasMore false, so a paging loop over it ends.
struct MessagesPage
{
    bool hasMore = false;
    QList<ChatMessage> items;
};

// The parser sets accid and teamId independently, so a hit may have either, both or neither; test
// them before use.
struct CloudMessageHit
{
    qint64 messageServerId = 0;
    int conversationType = 0;
    std::optional<QString> accid;
    std::optional<QString> teamId;
    QString senderAccid;
    std::optional<Instant> sentAt;
    QString text;

    bool operator==(const CloudMessageHit &) const = default;
};

struct CloudMessageSearch
{
    bool available = false;
    // Unset when the reply's reason is missing, not a string or empty.
    std::optional<QString> reason;
    QList<CloudMessageHit> items;
};

CloudMessageSearch parseCloudMessageSearch(const Json &reply);

// The optional parts of a message sent through the product server.
struct SendMessageOptions
{
    std::optional<ChatCard> card;
    bool delivered = false;
    std::optional<ChatLocation> location;
    std::optional<ChatMedia> media;
    std::optional<QString> serverExtension;
    std::optional<QString> serverMsgId;
    std::optional<QString> text;
};

// Conversations and their messages on the product server.
class ConversationApi
{
public:
    virtual ~ConversationApi() = default;

    virtual QCoro::Task<QList<ConversationSummary>> listConversations(QString token) = 0;
    virtual QCoro::Task<ConversationSummary> openConversation(QString token, QString peerAccid) = 0;
    virtual QCoro::Task<void> deleteConversation(QString token, qint64 conversationId) = 0;
    // beforeId and afterId have the same type and sit side by side, so a swapped pair compiles.
    virtual QCoro::Task<MessagesPage> listMessages(QString token, qint64 conversationId, std::optional<qint64> beforeId,
                                                   std::optional<qint64> afterId, std::optional<int> limit) = 0;
    virtual QCoro::Task<ChatMessage> sendMessage(QString token, QString clientMsgId, qint64 conversationId,
                                                 QString kind, SendMessageOptions options) = 0;
    // The conversation's unread count after the call.
    virtual QCoro::Task<int> markRead(QString token, qint64 conversationId, QString lastReadId) = 0;
    // The message is named by its text id here, while listMessages takes numeric ids.
    virtual QCoro::Task<MessageReadReceipt> getReadReceipt(QString token, qint64 conversationId,
                                                           QString serverMsgId) = 0;
    virtual QCoro::Task<int> unreadTotal(QString token) = 0;
    virtual QCoro::Task<CloudMessageSearch> searchCloudMessages(QString token, int limit, QString q) = 0;
};

} // namespace orvane
