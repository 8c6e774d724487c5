/*
 * Supplies the storage key and the shared instance for the recall notice switch; reading and
 * writing are left to StoredSwitch.
 */
#include "chat/chat_recall_notice_store.h"

#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"

namespace orvane {

QString showRecallNoticeKey() { return storeKey(QStringLiteral("show_recall_notice")); }

ShowRecallNoticeStore &ShowRecallNoticeStore::instance()
{
    // Created on first use and never deleted, so it stays usable during process exit.
    static ShowRecallNoticeStore *store = new ShowRecallNoticeStore(defaultSecureStorage());
    return *store;
}

ShowRecallNoticeStore::ShowRecallNoticeStore(std::shared_ptr<SecureStorage> storage)
    : StoredSwitch(std::move(storage), showRecallNoticeKey, QStringLiteral("recall notice switch"))
{
}

} // namespace orvane
