/*
 * Declares the conversation service that works on local data, reaching the session, the turns and
 * the database through the shared client core.
 */
#pragma once

#include "imsdk/nim_conversation_service.h"

namespace orvane {

class ClientCore;

// The conversation table of this client's local database for the signed-in account.
class ClientLocalConversationService : public NimConversationService
{
    Q_OBJECT
public:
    explicit ClientLocalConversationService(ClientCore &client);

    QCoro::Task<NimResult<NimConversationPage>> getConversationList(qint64 offset, int limit) override;
    // Ids are passed by value because these are coroutines: the call waits for its turn, and a
    // reference could outlive the caller's string.
    QCoro::Task<NimResult<NimConversation>> getConversation(QString conversationId) override;
    QCoro::Task<NimResult<NimConversation>> createConversation(QString conversationId) override;
    QCoro::Task<NimStatus> deleteConversation(QString conversationId, bool clearMessage) override;
    QCoro::Task<NimStatus> stickTopConversation(QString conversationId, bool stickTop) override;
    QCoro::Task<NimResult<qint64>> markConversationRead(QString conversationId) override;
    QCoro::Task<NimStatus> clearUnreadCountByIds(QStringList conversationIds) override;
    QCoro::Task<NimResult<int>> getTotalUnreadCount() override;

private:
    // Not owned; it must outlive this service and its pending calls.
    ClientCore &client_;
};

} // namespace orvane
