#pragma once

#include "sensitive/security_event.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace orvane {

class SecureStorage;
class StoreWriteChain;

// Where the security-event queue and the anonymous device id survive restarts. A failed read
// of the queue fails `load` (the stored queue must not be taken for empty and written over);
// a failed write is dropped.
class SecurityEventStore
{
public:
    virtual ~SecurityEventStore() = default;

    // The stored queue, oldest first, without the events that no longer pass the rules. Fails
    // when the storage cannot be read.
    virtual QCoro::Task<std::vector<QueuedSecurityEvent>> load() = 0;
    // Replaces the stored queue; an empty queue removes it.
    virtual QCoro::Task<void> save(std::vector<QueuedSecurityEvent> events) = 0;
    // The anonymous id of this installation, made and kept on first use.
    virtual QCoro::Task<QString> deviceId() = 0;
};

QString securityEventQueueKey();
QString anonDeviceIdKey();

class SecureSecurityEventStore final : public SecurityEventStore
{
public:
    explicit SecureSecurityEventStore(std::shared_ptr<SecureStorage> storage);
    ~SecureSecurityEventStore() override;

    QCoro::Task<std::vector<QueuedSecurityEvent>> load() override;
    QCoro::Task<void> save(std::vector<QueuedSecurityEvent> events) override;
    QCoro::Task<QString> deviceId() override;

private:
    std::shared_ptr<SecureStorage> storage_;
    std::unique_ptr<StoreWriteChain> writes_;
    // Used when the storage cannot keep an id: stable for the life of this store at least.
    QString memoryDeviceId_;
};

// The store over the program's secure storage.
std::shared_ptr<SecurityEventStore> createSecurityEventStore();

// Whether a stored anonymous id can be used as it is.
bool isUsableAnonDeviceId(const QString &id);

} // namespace orvane
