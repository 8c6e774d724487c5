#pragma once

#include "imsdk/nim_conversation.h"
#include "imsdk/nim_result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace orvane {

class ImServiceSide;
class ServiceStore;

// The cloud conversations of every account: created on request or by the first message,
// with unread counts, stick-top marks and read times. Changes are pushed to all online
// clients of the account.
class ServiceConversations
{
public:
    // Loads the store's conversations; null keeps them in memory only.
    ServiceConversations(ImServiceSide &side, ServiceStore *store);

    // Stick-top first, then the latest activity first.
    QList<NimConversation> list(const QString &account) const;
    std::optional<NimConversation> get(const QString &account, const QString &conversationId) const;
    int totalUnread(const QString &account) const;

    NimResult<NimConversation> create(const QString &account, const QString &conversationId);
    NimStatus remove(const QString &account, const QString &clientId, const QString &conversationId, bool clearMessage);
    NimStatus stickTop(const QString &account, const QString &conversationId, bool stickTop);
    NimResult<qint64> markRead(const QString &account, const QString &conversationId);
    NimStatus clearUnread(const QString &account, const QStringList &conversationIds);

    // A message arrived in the conversation: create it or move it up, counting it unread.
    void noteMessage(const QString &account, const QString &conversationId, qint64 time, bool countUnread);
    // Something the conversation shows changed (last message, name, mute): push it again.
    void refresh(const QString &account, const QString &conversationId);
    QStringList ids(const QString &account) const;

private:
    struct State
    {
        qint64 createTime = 0;
        qint64 updateTime = 0;
        int unread = 0;
        bool stickTop = false;
        qint64 readTime = 0;
    };
    NimConversation view(const QString &account, const QString &conversationId, const State &state) const;
    void publishChanged(const QString &account, const QString &conversationId);
    void load();
    void save(const QString &account, const QString &conversationId, const State &state);
    void erase(const QString &account, const QString &conversationId);

    ImServiceSide &side_;
    ServiceStore *store_;
    std::map<QString, std::map<QString, State>> byAccount_;
};

} // namespace orvane
