#include "im/stores/unread_hold_store.h"

#include "platform/secure_storage.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"
#include "platform/store_write_chain.h"

namespace orvane {

QString unreadHoldKeyPrefix() { return storeKey(QStringLiteral("unread_hold")); }

QString unreadHoldStorageKey(const QString &accountId)
{
    return accountStoreKey(QStringLiteral("unread_hold"), accountId);
}

IoUnreadHoldStore::IoUnreadHoldStore(std::shared_ptr<SecureStorage> storage)
    : storage_(std::move(storage)), writes_(std::make_unique<StoreWriteChain>(QStringLiteral("unread holds")))
{
}

IoUnreadHoldStore::~IoUnreadHoldStore() = default;

QCoro::Task<UnreadHoldMap> IoUnreadHoldStore::load(QString accountId)
{
    auto storage = storage_;
    try {
        co_return decodeUnreadHolds(co_await storage->read(unreadHoldStorageKey(accountId)));
    } catch (...) {
        co_return UnreadHoldMap{};
    }
}

QCoro::Task<void> IoUnreadHoldStore::save(QString accountId, UnreadHoldMap holds)
{
    auto storage = storage_;
    return writes_->run([storage, key = unreadHoldStorageKey(accountId), text = encodeUnreadHolds(holds)] {
        return storage->write(key, text);
    });
}

std::shared_ptr<UnreadHoldStore> createUnreadHoldStore(std::shared_ptr<SecureStorage> storage)
{
    return std::make_shared<IoUnreadHoldStore>(std::move(storage));
}

std::shared_ptr<UnreadHoldStore> createUnreadHoldStore() { return createUnreadHoldStore(defaultSecureStorage()); }

} // namespace orvane
