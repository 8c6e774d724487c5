/*
 * Keeps two switches per account and conversation as a short text in secure storage, with a copy
 * in memory that answers first. Loading goes to storage only for a key that memory does not know,
 * while saving and forgetting change memory at once and then send the storage step through one
 * write chain. A load uses the memory copy again after its read, so the store has to outlive it.
 */
#include "chat/chat_alert_store.h"

#include "platform/secure_storage.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"
#include "platform/store_write_chain.h"

#include <QStringList>
#include <functional>

namespace orvane {

QString encodeChatAlertPrefs(const ChatAlertPrefs &prefs)
{
    return QString(prefs.sound ? QLatin1Char('1') : QLatin1Char('0')) + QLatin1Char(',')
           + (prefs.banner ? QLatin1Char('1') : QLatin1Char('0'));
}

ChatAlertPrefs decodeChatAlertPrefs(const std::optional<QString> &text)
{
    ChatAlertPrefs prefs;
    if (!text || text->isEmpty())
        return prefs;
    const QStringList parts = text->split(QLatin1Char(','));
    // value() gives an empty string for a missing position, which is not "0" and so reads as on:
    // "0" alone means sound off and banner on.
    prefs.sound = parts.value(0) != QLatin1String("0");
    prefs.banner = parts.value(1) != QLatin1String("0");
    return prefs;
}

ChatAlertDecision decideChatAlert(bool muted, const ChatAlertPrefs &prefs)
{
    return ChatAlertDecision{!muted && prefs.sound};
}

QString chatAlertStorageKey(const QString &accountId, const QString &conversationKey)
{
    return accountStoreKey(QStringLiteral("chat_alert"), accountId) + QLatin1Char('.') + conversationKey;
}

ChatAlertStore &ChatAlertStore::instance()
{
    // Allocated once and never deleted, so a load still suspended at exit does not meet a
    // destroyed store.
    static ChatAlertStore *store = new ChatAlertStore(defaultSecureStorage());
    return *store;
}

ChatAlertStore::ChatAlertStore(std::shared_ptr<SecureStorage> storage)
    : storage_(std::move(storage)), writes_(std::make_unique<StoreWriteChain>(QStringLiteral("chat alert")))
{
}

ChatAlertStore::~ChatAlertStore() = default;

QCoro::Task<ChatAlertPrefs> ChatAlertStore::load(QString accountId, QString conversationKey)
{
    const QString key = chatAlertStorageKey(accountId, conversationKey);
    if (const auto known = prefs_.constFind(key); known != prefs_.cend())
        co_return ChatAlertPrefs(*known);
    auto storage = storage_;
    std::optional<QString> stored;
    try {
        stored = co_await storage->read(key);
    } catch (...) {
        // Nothing is remembered here, so the next load asks storage again instead of keeping the
        // defaults.
        co_return ChatAlertPrefs{};
    }
    // A save that landed while the read was out is newer than what was read.
    if (const auto known = prefs_.constFind(key); known != prefs_.cend())
        co_return ChatAlertPrefs(*known);
    const ChatAlertPrefs prefs = decodeChatAlertPrefs(stored);
    prefs_.insert(key, prefs);
    co_return prefs;
}

QCoro::Task<void> ChatAlertStore::save(QString accountId, QString conversationKey, ChatAlertPrefs prefs)
{
    const QString key = chatAlertStorageKey(accountId, conversationKey);
    // Memory changes before the first suspension, so a load whose read is still out finds this
    // value and drops its own.
    prefs_.insert(key, prefs);
    auto storage = storage_;
    std::function<QCoro::Task<void>()> write = [storage, key, text = encodeChatAlertPrefs(prefs)] {
        return storage->write(key, text);
    };
    co_await writes_->run(std::move(write));
}

QCoro::Task<void> ChatAlertStore::forget(QString accountId, QString conversationKey)
{
    const QString key = chatAlertStorageKey(accountId, conversationKey);
    prefs_.remove(key);
    auto storage = storage_;
    std::function<QCoro::Task<void>()> remove = [storage, key] { return storage->remove(key); };
    co_await writes_->run(std::move(remove));
}

} // namespace orvane
