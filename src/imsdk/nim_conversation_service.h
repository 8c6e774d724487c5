#pragma once

#include "imsdk/nim_conversation.h"
#include "imsdk/nim_result.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QStringList>

namespace orvane {

// A conversation table: the service's cloud conversations of the account, or the local
// database's. A missing conversation answers 191006; creating an existing one 417.
class NimConversationService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~NimConversationService() override;

    // Sorted stick-top first, then by the latest activity; `offset` counts rows.
    virtual QCoro::Task<NimResult<NimConversationPage>> getConversationList(qint64 offset, int limit) = 0;
    virtual QCoro::Task<NimResult<NimConversation>> getConversation(QString conversationId) = 0;
    virtual QCoro::Task<NimResult<NimConversation>> createConversation(QString conversationId) = 0;
    virtual QCoro::Task<NimStatus> deleteConversation(QString conversationId, bool clearMessage) = 0;
    virtual QCoro::Task<NimStatus> stickTopConversation(QString conversationId, bool stickTop) = 0;
    // Answers the new read time (milliseconds).
    virtual QCoro::Task<NimResult<qint64>> markConversationRead(QString conversationId) = 0;
    virtual QCoro::Task<NimStatus> clearUnreadCountByIds(QStringList conversationIds) = 0;
    virtual QCoro::Task<NimResult<int>> getTotalUnreadCount() = 0;

Q_SIGNALS:
    void syncStarted();
    void syncFinished();
    void syncFailed(int code, const QString &desc);
    void conversationCreated(const orvane::NimConversation &conversation);
    void conversationsDeleted(const QStringList &conversationIds);
    void conversationsChanged(const QList<orvane::NimConversation> &conversations);
    void totalUnreadCountChanged(int count);
    void conversationReadTimeUpdated(const QString &conversationId, qint64 readTime);
};

} // namespace orvane
