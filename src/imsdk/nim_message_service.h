#pragma once

#include "imsdk/nim_message_records.h"
#include "imsdk/nim_result.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QStringList>

namespace orvane {

// Sending, reading and changing messages, and the account's collection.
class NimMessageService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~NimMessageService() override;

    virtual QCoro::Task<NimResult<NimSendMessageResult>> sendMessage(NimMessage message, QString conversationId) = 0;
    virtual QCoro::Task<NimResult<QList<NimMessage>>> getMessageList(NimMessageListOption option) = 0;
    // Local database only.
    virtual QCoro::Task<NimResult<QList<NimMessage>>> getMessageListByIds(QStringList messageClientIds) = 0;
    // Local database first, then the service for what is not stored here.
    virtual QCoro::Task<NimResult<QList<NimMessage>>> getMessageListByRefers(QList<NimMessageRefer> refers) = 0;

    // A sender's own message within 2 minutes (107314 after); a team owner or manager any
    // member's message; 107315 for another's message in a one-to-one conversation, 107303
    // for an ordinary team member.
    virtual QCoro::Task<NimStatus> revokeMessage(NimMessage message) = 0;
    // Deletes for this account; 107335 when the message never reached the service.
    virtual QCoro::Task<NimStatus> deleteMessage(NimMessage message, std::optional<QString> serverExtension,
                                                 bool onlyDeleteLocal) = 0;
    virtual QCoro::Task<NimResult<NimModifyMessageResult>> modifyMessage(NimMessage message,
                                                                         NimModifyMessageParams params) = 0;
    virtual QCoro::Task<NimStatus> clearHistoryMessage(NimClearHistoryOption option) = 0;
    virtual QCoro::Task<NimResult<QString>> voiceToText(NimVoiceToTextParams params) = 0;

    // A uniqueId already in the collection answers the item that holds it.
    virtual QCoro::Task<NimResult<NimCollection>> addCollection(NimAddCollectionParams params) = 0;

Q_SIGNALS:
    void messagesReceived(const QList<orvane::NimMessage> &messages);
    void revokeNotifications(const QList<orvane::NimMessageRevokeNotification> &notifications);
    void messagesModified(const QList<orvane::NimMessage> &messages);
    void messagesDeleted(const QList<orvane::NimMessageDeletedNotification> &notifications);
    void historyCleared(const orvane::NimClearHistoryNotification &notification);
};

} // namespace orvane
