/*
 * Declares the conversation service that works on local data, with the same interface as the cloud
 * one, so callers can use either. The calls are coroutines and take their ids by value, because
 * they outlast the caller's statement.
 */
#pragma once

#include "imsdk/nim_conversation_service.h"

namespace orvane {

class StandInClient;

// The conversation table of this client's local database for the signed-in account.
class StandInLocalConversationService : public NimConversationService
{
    Q_OBJECT
public:
    explicit StandInLocalConversationService(StandInClient &client);

    QCoro::Task<NimResult<NimConversationPage>> getConversationList(qint64 offset, int limit) override;
    QCoro::Task<NimResult<NimConversation>> getConversation(QString conversationId) override;
    QCoro::Task<NimResult<NimConversation>> createConversation(QString conversationId) override;
    QCoro::Task<NimStatus> deleteConversation(QString conversationId, bool clearMessage) override;
    QCoro::Task<NimStatus> stickTopConversation(QString conversationId, bool stickTop) override;
    QCoro::Task<NimResult<qint64>> markConversationRead(QString conversationId) override;
    QCoro::Task<NimStatus> clearUnreadCountByIds(QStringList conversationIds) override;
    QCoro::Task<NimResult<int>> getTotalUnreadCount() override;

private:
    // Not owned: the client must outlive this service and any call still waiting for its turn.
    StandInClient &client_;
};

} // namespace orvane
