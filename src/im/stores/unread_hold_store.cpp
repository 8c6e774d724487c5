#include "im/stores/unread_hold_store.h"

#include "platform/account_text_store.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"

namespace orvane {

QString unreadHoldKeyPrefix() { return storeKey(QStringLiteral("unread_hold")); }

QString unreadHoldStorageKey(const QString &accountId)
{
    return accountStoreKey(QStringLiteral("unread_hold"), accountId);
}

IoUnreadHoldStore::IoUnreadHoldStore(std::shared_ptr<SecureStorage> storage)
    : texts_(std::make_shared<SecureAccountTextStore>(std::move(storage), unreadHoldStorageKey))
{
}

QCoro::Task<UnreadHoldMap> IoUnreadHoldStore::load(QString accountId)
{
    co_return decodeUnreadHolds(co_await loadAccountTextOrNone(texts_, accountId));
}

QCoro::Task<void> IoUnreadHoldStore::save(QString accountId, UnreadHoldMap holds)
{
    return saveAccountTextOrLog(texts_, accountId, encodeUnreadHolds(holds), QStringLiteral("unread holds"));
}

std::shared_ptr<UnreadHoldStore> createUnreadHoldStore(std::shared_ptr<SecureStorage> storage)
{
    return std::make_shared<IoUnreadHoldStore>(std::move(storage));
}

std::shared_ptr<UnreadHoldStore> createUnreadHoldStore() { return createUnreadHoldStore(defaultSecureStorage()); }

} // namespace orvane
