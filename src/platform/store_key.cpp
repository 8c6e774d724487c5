/*
 * Builds storage keys by joining prefix, store name and account with dots.
 */
#include "platform/store_key.h"

#include "core/base/brand.h"

namespace orvane {

QString storeKey(const QString &storeName)
{
    return kStoragePrefix() + QLatin1Char('.') + storeName;
}

QString accountStoreKey(const QString &storeName, const QString &accountId)
{
    const QString account = accountId.trimmed();
    // Account " 7 " ends in ".7", a blank one in ".guest".
    return storeKey(storeName) + QLatin1Char('.') + (account.isEmpty() ? kGuestAccount : account);
}

} // namespace orvane
