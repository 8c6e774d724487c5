#pragma once

#include "core/base/time_source.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class SecureStorage;
class StoreWriteChain;
struct ConversationSummary;

// The key both chat stores file a conversation under: its IM conversation id, else
// "core:" and the product server's id.
QString chatClearKeyOf(const ConversationSummary &conversation);

// "<prefix>.chat_cleared.<account or guest>.<conversation key>".
QString chatClearStorageKey(const QString &accountId, const QString &conversationKey);

// When the user last cleared a conversation's history: the chat page shows nothing sent
// at or before it. Stored as milliseconds since 1970 in decimal digits; kept in memory once
// read, so the page can filter every page without waiting.
class ChatClearStore
{
public:
    static ChatClearStore &instance();

    explicit ChatClearStore(std::shared_ptr<SecureStorage> storage);
    ~ChatClearStore();

    // Reads the mark into memory unless it is there already; a failed read or a value that
    // is not a whole number leaves nothing. Never fails.
    QCoro::Task<void> load(QString accountId, QString conversationKey);
    // From memory only.
    std::optional<Instant> clearedAt(const QString &accountId, const QString &conversationKey) const;
    using Lookup = std::function<std::optional<Instant>(const QString &accountId, const QString &conversationKey)>;
    // clearedAt for a read under way, which may answer after the store is gone: it asks the
    // marks the store holds, and keeps them alive as long as it lives.
    Lookup lookup() const;
    // Remembers the mark at once, then writes it (after any earlier write); never fails.
    QCoro::Task<void> mark(QString accountId, QString conversationKey, Instant at);

private:
    using Marks = QHash<QString, Instant>;
    static std::optional<Instant> markIn(const Marks &marks, const QString &accountId, const QString &conversationKey);

    std::shared_ptr<SecureStorage> storage_;
    std::unique_ptr<StoreWriteChain> writes_;
    // Shared with a read under way, which may answer after the store is gone.
    std::shared_ptr<Marks> marks_ = std::make_shared<Marks>();
};

// Whole milliseconds since 1970, rounded down (towards the past also before 1970).
qint64 floorMillis(Instant at);

} // namespace orvane
