/*
 * Keeps one text per account, in secure storage or in a map, under a key computed from the account
 * id by the function given at construction. Failures of the secure storage reach the awaiting
 * caller; the two free helpers wrap any store and turn a failure into no text or a log line.
 */
#include "platform/account_text_store.h"

#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "platform/secure_storage.h"
#include "platform/store_write_chain.h"

namespace orvane {

SecureAccountTextStore::SecureAccountTextStore(std::shared_ptr<SecureStorage> storage, KeyOf keyOf)
    : storage_(std::move(storage)), keyOf_(std::move(keyOf)),
      writes_(std::make_unique<StoreWriteChain>(QStringLiteral("account text")))
{
}

// Defined here because the header only forward-declares StoreWriteChain, and unique_ptr needs the
// complete type to delete it.
SecureAccountTextStore::~SecureAccountTextStore() = default;

QCoro::Task<std::optional<QString>> SecureAccountTextStore::load(QString accountId)
{
    // Storage and key are held in the coroutine's frame, so nothing of this object is used after
    // the wait.
    auto storage = storage_;
    const QString key = keyOf_(accountId);
    co_return co_await storage->read(key);
}

QCoro::Task<void> SecureAccountTextStore::save(QString accountId, QString text)
{
    // Failures reach the caller: each owner decides whether a lost write matters.
    return writes_->runChecked([storage = storage_, key = keyOf_(accountId), text] { return storage->write(key, text); });
}

MemoryAccountTextStore::MemoryAccountTextStore(KeyOf keyOf) : keyOf_(std::move(keyOf)) {}

QCoro::Task<std::optional<QString>> MemoryAccountTextStore::load(QString accountId)
{
    const QString key = keyOf_(accountId);
    std::optional<QString> text;
    // Keeps a stored empty text apart from no text; value() alone gives an empty string for both.
    if (texts_.contains(key))
        text = texts_.value(key);
    co_return text;
}

QCoro::Task<void> MemoryAccountTextStore::save(QString accountId, QString text)
{
    texts_.insert(keyOf_(accountId), text);
    co_return;
}

QCoro::Task<std::optional<QString>> loadAccountTextOrNone(std::shared_ptr<AccountTextStore> store, QString accountId)
{
    try {
        // Awaited inside the try: returning the store's task unawaited would let its failure past
        // the catch.
        co_return co_await store->load(accountId);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> saveAccountTextOrLog(std::shared_ptr<AccountTextStore> store, QString accountId, QString text,
                                       QString what)
{
    try {
        co_await store->save(accountId, text);
    } catch (const std::exception &failure) {
        debugLog(what + QStringLiteral(" write failed: ") + failureText(failure));
    } catch (...) {
        debugLog(what + QStringLiteral(" write failed"));
    }
}

} // namespace orvane
