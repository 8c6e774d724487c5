/*
 * Loads and saves one text per account under a key computed by the owner's function, over secure
 * storage or an in-memory map. The function runs on each call, so it must be callable and give the
 * same key for the same account.
 */
#include "im/stores/account_text_store.h"

#include "platform/secure_storage.h"

namespace orvane {

SecureAccountTextStore::SecureAccountTextStore(std::shared_ptr<SecureStorage> storage, KeyOf keyOf)
    : storage_(std::move(storage)), keyOf_(std::move(keyOf))
{
}

QCoro::Task<std::optional<QString>> SecureAccountTextStore::load(QString accountId)
{
    auto storage = storage_;
    // Computed before the await, so nothing of this object is needed once the read is under way.
    const QString key = keyOf_(accountId);
    co_return co_await storage->read(key);
}

QCoro::Task<void> SecureAccountTextStore::save(QString accountId, QString text)
{
    auto storage = storage_;
    const QString key = keyOf_(accountId);
    co_await storage->write(key, text);
}

MemoryAccountTextStore::MemoryAccountTextStore(KeyOf keyOf) : keyOf_(std::move(keyOf)) {}

QCoro::Task<std::optional<QString>> MemoryAccountTextStore::load(QString accountId)
{
    const QString key = keyOf_(accountId);
    std::optional<QString> text;
    if (texts_.contains(key))
        text = texts_.value(key);
    co_return text;
}

QCoro::Task<void> MemoryAccountTextStore::save(QString accountId, QString text)
{
    // Replaces an earlier text under the same key.
    texts_.insert(keyOf_(accountId), text);
    co_return;
}

} // namespace orvane
