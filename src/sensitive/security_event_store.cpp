/*
 * Keeps the event queue and the anonymous device id in secure storage, each under its own key. The
 * queue is one JSON array, parsed item by item on load and replaced whole on save, with its writes
 * passed through a write chain. The methods copy what they need before their first wait on the
 * storage.
 */
#include "sensitive/security_event_store.h"

#include "core/base/json_in.h"
#include "platform/secure_storage.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"
#include "platform/store_write_chain.h"

#include <QRegularExpression>

namespace orvane {

QString securityEventQueueKey() { return storeKey(QStringLiteral("security_event_queue")); }
QString anonDeviceIdKey() { return storeKey(QStringLiteral("anon_device_id")); }

bool isUsableAnonDeviceId(const QString &id)
{
    // The pattern needs at least one character, so an empty id is refused; 128 characters pass and
    // 129 do not.
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._:-]+$"));
    return id.size() <= 128 && allowed.match(id).hasMatch();
}

SecureSecurityEventStore::SecureSecurityEventStore(std::shared_ptr<SecureStorage> storage)
    : storage_(std::move(storage)),
      writes_(std::make_unique<StoreWriteChain>(QStringLiteral("security event queue"))),
      memoryDeviceId_(randomUuidV4())
{
}

SecureSecurityEventStore::~SecureSecurityEventStore() = default;

QCoro::Task<std::vector<QueuedSecurityEvent>> SecureSecurityEventStore::load()
{
    // The local copy keeps the storage alive if this store is destroyed during the read.
    auto storage = storage_;
    const std::optional<QString> text = co_await storage->read(securityEventQueueKey());
    std::vector<QueuedSecurityEvent> events;
    if (!text)
        co_return events;
    const auto list = parseJsonIn(*text);
    // Text that is not a JSON array counts as an empty queue, so the next save replaces it.
    if (!list || !list->is_array())
        co_return events;
    for (const Json &item : *list) {
        if (auto event = QueuedSecurityEvent::fromJson(item))
            events.push_back(std::move(*event));
    }
    co_return events;
}

QCoro::Task<void> SecureSecurityEventStore::save(std::vector<QueuedSecurityEvent> events)
{
    auto storage = storage_;
    QString text;
    // Text left empty stands for an empty queue and makes the write below remove the key.
    if (!events.empty()) {
        Json list = Json::array();
        for (const QueuedSecurityEvent &event : events)
            list.push_back(event.toJson());
        text = qs(list.dump());
    }
    std::function<QCoro::Task<void>()> write = [storage, text]() -> QCoro::Task<void> {
        if (text.isEmpty())
            return storage->remove(securityEventQueueKey());
        return storage->write(securityEventQueueKey(), text);
    };
    co_await writes_->run(std::move(write));
}

QCoro::Task<QString> SecureSecurityEventStore::deviceId()
{
    auto storage = storage_;
    const QString fallback = memoryDeviceId_;
    // A failed read ends at the fallback without a write, so an id that is stored but unreadable
    // for now is not replaced. A missing or unusable one is.
    try {
        const std::optional<QString> stored = co_await storage->read(anonDeviceIdKey());
        if (stored && isUsableAnonDeviceId(*stored))
            co_return *stored;
        // The new id is the one this store falls back on, so a failed write changes nothing.
        co_await storage->write(anonDeviceIdKey(), fallback);
    } catch (...) {
    }
    co_return fallback;
}

std::shared_ptr<SecurityEventStore> createSecurityEventStore()
{
    return std::make_shared<SecureSecurityEventStore>(defaultSecureStorage());
}

} // namespace orvane
