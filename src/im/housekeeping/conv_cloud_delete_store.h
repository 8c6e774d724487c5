#pragma once

#include "im/housekeeping/conv_cloud_delete_entry.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>

namespace orvane {

class SecureStorage;
class StoreWriteChain;

// "<prefix>.conv_cloud_delete_queue": one queue per installation, not per account.
QString convCloudDeleteQueueKey();

// Where the queue of owed conversation deletes is kept. Neither call fails: a failed read
// or a damaged value is an empty queue, a failed write is dropped.
class ConvCloudDeleteStore
{
public:
    virtual ~ConvCloudDeleteStore() = default;
    virtual QCoro::Task<QList<PendingCloudDelete>> load() = 0;
    // An empty list removes the key.
    virtual QCoro::Task<void> save(QList<PendingCloudDelete> entries) = 0;
};

// The queue as a JSON array in the platform's secure storage, written in the order asked.
class SecureConvCloudDeleteStore final : public ConvCloudDeleteStore
{
public:
    explicit SecureConvCloudDeleteStore(std::shared_ptr<SecureStorage> storage);
    ~SecureConvCloudDeleteStore() override;

    QCoro::Task<QList<PendingCloudDelete>> load() override;
    QCoro::Task<void> save(QList<PendingCloudDelete> entries) override;

private:
    std::shared_ptr<SecureStorage> storage_;
    std::unique_ptr<StoreWriteChain> writes_;
};

std::shared_ptr<ConvCloudDeleteStore> createConvCloudDeleteStore();
std::shared_ptr<ConvCloudDeleteStore> createConvCloudDeleteStore(std::shared_ptr<SecureStorage> storage);

} // namespace orvane
