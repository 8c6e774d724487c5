/*
 * Keeps IM tokens in secure storage, one entry per account. Reading is forgiving, as a failed read
 * looks like an absent token, while writing and removing pass storage failures on to the awaiting
 * caller.
 */
#include "im/session/nim_token_store.h"

#include "platform/secure_storage.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"

namespace orvane {

QString nimTokenStorageKey(const QString &accountId) { return accountStoreKey(QStringLiteral("nim_token"), accountId); }

IoNimTokenCache::IoNimTokenCache(std::shared_ptr<SecureStorage> storage) : storage_(std::move(storage)) {}

QCoro::Task<std::optional<QString>> IoNimTokenCache::load(QString accountId)
{
    // The coroutine's own reference keeps the storage alive while it is suspended, even if this
    // cache is destroyed meanwhile.
    auto storage = storage_;
    std::optional<QString> token;
    try {
        token = co_await storage->read(nimTokenStorageKey(accountId));
    } catch (...) {
        co_return std::nullopt;
    }
    if (!token || token->isEmpty())
        co_return std::nullopt;
    co_return token;
}

QCoro::Task<void> IoNimTokenCache::save(QString accountId, QString token)
{
    // An empty token leaves an earlier entry untouched; use remove to delete one.
    if (token.isEmpty())
        co_return;
    auto storage = storage_;
    co_await storage->write(nimTokenStorageKey(accountId), token);
}

QCoro::Task<void> IoNimTokenCache::remove(QString accountId)
{
    auto storage = storage_;
    co_await storage->remove(nimTokenStorageKey(accountId));
}

std::shared_ptr<NimTokenCache> createNimTokenCache(std::shared_ptr<SecureStorage> storage)
{
    return std::make_shared<IoNimTokenCache>(std::move(storage));
}

std::shared_ptr<NimTokenCache> createNimTokenCache() { return createNimTokenCache(defaultSecureStorage()); }

} // namespace orvane
