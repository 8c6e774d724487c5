/*
 * Declares the message service of one client, which implements NimMessageService as coroutines
 * over a shared ClientCore. Parameters are taken by value so that they live in the coroutine frame
 * while a call is suspended.
 */
#pragma once

#include "imsdk/nim_message_service.h"

namespace orvane {

class ClientCore;

class ClientMessageService : public NimMessageService
{
    Q_OBJECT
public:
    explicit ClientMessageService(ClientCore &client);

    QCoro::Task<NimResult<NimSendMessageResult>> sendMessage(NimMessage message, QString conversationId) override;
    QCoro::Task<NimResult<QList<NimMessage>>> getMessageList(NimMessageListOption option) override;
    QCoro::Task<NimResult<QList<NimMessage>>> getMessageListByIds(QStringList messageClientIds) override;
    QCoro::Task<NimResult<QList<NimMessage>>> getMessageListByRefers(QList<NimMessageRefer> refers) override;
    QCoro::Task<NimStatus> revokeMessage(NimMessage message) override;
    QCoro::Task<NimStatus> deleteMessage(NimMessage message, std::optional<QString> serverExtension,
                                         bool onlyDeleteLocal) override;
    QCoro::Task<NimResult<NimModifyMessageResult>> modifyMessage(NimMessage message,
                                                                 NimModifyMessageParams params) override;
    QCoro::Task<NimStatus> clearHistoryMessage(NimClearHistoryOption option) override;
    QCoro::Task<NimResult<QString>> voiceToText(NimVoiceToTextParams params) override;
    QCoro::Task<NimResult<NimCollection>> addCollection(NimAddCollectionParams params) override;

private:
    // Stores a message that the service refused as failed in the local history and publishes its
    // conversation; does nothing if the conversation id does not belong to the signed-in account.
    void keepFailedSend(NimMessage message, const QString &conversationId);

    // Not owned: the core has to outlive this service.
    ClientCore &client_;
};

} // namespace orvane
