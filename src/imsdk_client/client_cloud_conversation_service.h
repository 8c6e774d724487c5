#pragma once

#include "imsdk/nim_conversation_service.h"

namespace orvane {

class ClientCore;

// The account's conversations as the service keeps them.
class ClientCloudConversationService : public NimConversationService
{
    Q_OBJECT
public:
    explicit ClientCloudConversationService(ClientCore &client);

    QCoro::Task<NimResult<NimConversationPage>> getConversationList(qint64 offset, int limit) override;
    QCoro::Task<NimResult<NimConversation>> getConversation(QString conversationId) override;
    QCoro::Task<NimResult<NimConversation>> createConversation(QString conversationId) override;
    QCoro::Task<NimStatus> deleteConversation(QString conversationId, bool clearMessage) override;
    QCoro::Task<NimStatus> stickTopConversation(QString conversationId, bool stickTop) override;
    QCoro::Task<NimResult<qint64>> markConversationRead(QString conversationId) override;
    QCoro::Task<NimStatus> clearUnreadCountByIds(QStringList conversationIds) override;
    QCoro::Task<NimResult<int>> getTotalUnreadCount() override;

private:
    // 403 while cloud conversations are off, for the app or in this client's options.
    bool cloudOff() const;

    ClientCore &client_;
};

// Cuts one page out of a table: rows from `offset`, the next offset, finished at the end.
NimConversationPage nimConversationPageOf(const QList<NimConversation> &table, qint64 offset, int limit);

} // namespace orvane
