/*
 * Keeps the pending-delete list as one encoded text under a single secure-storage key, reading it
 * directly and sending writes and removals through one chain so that they land in the order asked.
 */
#include "im/housekeeping/conv_cloud_delete_store.h"

#include "platform/secure_storage.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"
#include "platform/store_write_chain.h"

namespace orvane {

QString convCloudDeleteQueueKey()
{
    // Built on the first call and reused for the life of the process.
    static const QString key = storeKey(QStringLiteral("conv_cloud_delete_queue"));
    return key;
}

SecureConvCloudDeleteStore::SecureConvCloudDeleteStore(std::shared_ptr<SecureStorage> storage)
    : storage_(std::move(storage)), writes_(std::make_unique<StoreWriteChain>(QStringLiteral("conv-cloud-delete")))
{
}

SecureConvCloudDeleteStore::~SecureConvCloudDeleteStore() = default;

QCoro::Task<QList<PendingCloudDelete>> SecureConvCloudDeleteStore::load()
{
    // The local copy keeps the storage alive if this object goes away while the read is suspended.
    auto storage = storage_;
    try {
        co_return decodeCloudDeleteQueue(co_await storage->read(convCloudDeleteQueueKey()));
    } catch (...) {
        co_return QList<PendingCloudDelete>{};
    }
}

// Encodes the list at once rather than when its turn comes, so a queued write holds the entries as
// they were at the call.
QCoro::Task<void> SecureConvCloudDeleteStore::save(QList<PendingCloudDelete> entries)
{
    auto storage = storage_;
    if (entries.isEmpty())
        return writes_->run([storage] { return storage->remove(convCloudDeleteQueueKey()); });
    return writes_->run([storage, text = encodeCloudDeleteQueue(entries)] {
        return storage->write(convCloudDeleteQueueKey(), text);
    });
}

std::shared_ptr<ConvCloudDeleteStore> createConvCloudDeleteStore(std::shared_ptr<SecureStorage> storage)
{
    return std::make_shared<SecureConvCloudDeleteStore>(std::move(storage));
}

std::shared_ptr<ConvCloudDeleteStore> createConvCloudDeleteStore()
{
    return createConvCloudDeleteStore(defaultSecureStorage());
}

} // namespace orvane
