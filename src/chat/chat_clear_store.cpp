/*
 * Remembers when each conversation was last cleared, in a map in memory backed by secure storage.
 * A mark goes into memory at once and is then written through one chain; a load fills memory from
 * storage for a key that is not there yet. Lookups read memory only, so a conversation has to be
 * loaded or marked before they can answer. The map is shared, which lets reads and lookups outlive
 * the store.
 */
#include "chat/chat_clear_store.h"

#include "core/base/instant_millis.h"
#include "core/records/conversation_summary.h"
#include "platform/secure_storage.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"
#include "platform/store_write_chain.h"

#include <functional>

namespace orvane {

QString chatClearKeyOf(const ConversationSummary &conversation)
{
    const QString nimId = conversation.nimConversationId.value_or(QString());
    // An empty id counts as none, so a row with server id 42 and no IM id is filed under
    // "core:42".
    if (!nimId.isEmpty())
        return nimId;
    return QStringLiteral("core:") + QString::number(conversation.id);
}

QString chatClearStorageKey(const QString &accountId, const QString &conversationKey)
{
    return accountStoreKey(QStringLiteral("chat_cleared"), accountId) + QLatin1Char('.') + conversationKey;
}

qint64 floorMillis(Instant at)
{
    const qint64 whole = at / 1000;
    // Division rounds towards zero, so a negative remainder needs one step down: -1500
    // microseconds gives -1 with remainder -500, hence -2, while 1500 gives 1. A mark read back
    // from storage can thus be up to 999 microseconds earlier than the one that was set.
    return (at % 1000 < 0) ? whole - 1 : whole;
}

ChatClearStore &ChatClearStore::instance()
{
    static ChatClearStore *store = new ChatClearStore(defaultSecureStorage());
    return *store;
}

ChatClearStore::ChatClearStore(std::shared_ptr<SecureStorage> storage)
    : storage_(std::move(storage)), writes_(std::make_unique<StoreWriteChain>(QStringLiteral("chat clear mark")))
{
}

ChatClearStore::~ChatClearStore() = default;

QCoro::Task<void> ChatClearStore::load(QString accountId, QString conversationKey)
{
    const QString key = chatClearStorageKey(accountId, conversationKey);
    if (marks_->contains(key))
        co_return;
    // Nothing of the store is touched after the read: it may be gone when the read answers.
    const std::shared_ptr<SecureStorage> storage = storage_;
    const std::shared_ptr<Marks> marks = marks_;
    std::optional<QString> stored;
    try {
        stored = co_await storage->read(key);
    } catch (...) {
        co_return;
    }
    // A mark set while the read was out is newer than the stored text, so it stays.
    if (!stored || marks->contains(key))
        co_return;
    bool ok = false;
    const qint64 millis = stored->trimmed().toLongLong(&ok);
    if (!ok)
        co_return;
    // A number that instantFromMillis cannot turn into an Instant leaves no mark.
    if (const std::optional<Instant> at = instantFromMillis(millis))
        marks->insert(key, *at);
}

std::optional<Instant> ChatClearStore::markIn(const Marks &marks, const QString &accountId,
                                              const QString &conversationKey)
{
    const auto found = marks.constFind(chatClearStorageKey(accountId, conversationKey));
    if (found == marks.cend())
        return std::nullopt;
    return *found;
}

std::optional<Instant> ChatClearStore::clearedAt(const QString &accountId, const QString &conversationKey) const
{
    return markIn(*marks_, accountId, conversationKey);
}

ChatClearStore::Lookup ChatClearStore::lookup() const
{
    // Shares the live map instead of copying it, so marks added later are seen too.
    return [marks = std::shared_ptr<const Marks>(marks_)](const QString &accountId, const QString &conversationKey) {
        return markIn(*marks, accountId, conversationKey);
    };
}

QCoro::Task<void> ChatClearStore::mark(QString accountId, QString conversationKey, Instant at)
{
    const QString key = chatClearStorageKey(accountId, conversationKey);
    marks_->insert(key, at);
    auto storage = storage_;
    // The text and the storage pointer are captured by value, so the queued write does not depend
    // on the store's members or on a later mark.
    std::function<QCoro::Task<void>()> write = [storage, key, text = QString::number(floorMillis(at))] {
        return storage->write(key, text);
    };
    co_await writes_->run(std::move(write));
}

} // namespace orvane
