/*
 * Sets up the read receipt switch with its storage key and log label; loading, saving and
 * signalling all come from StoredSwitch.
 */
#include "im/stores/read_receipts_store.h"

#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"

namespace orvane {

QString showReadReceiptKey() { return storeKey(QStringLiteral("show_read_receipt")); }

ShowReadReceiptStore &ShowReadReceiptStore::instance()
{
    static ShowReadReceiptStore *store = new ShowReadReceiptStore(defaultSecureStorage());
    return *store;
}

// The key function is passed, not its result, so the key is worked out only when the switch is
// loaded or set.
ShowReadReceiptStore::ShowReadReceiptStore(std::shared_ptr<SecureStorage> storage)
    : StoredSwitch(std::move(storage), showReadReceiptKey, QStringLiteral("read receipt switch"))
{
}

} // namespace orvane
