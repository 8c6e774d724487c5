#include "signin/auth_device_id.h"

#include "core/transport/core_exception.h"
#include "sensitive/device_id.h"
#include "sensitive/security_event_store.h"

namespace orvane {

namespace {

QCoro::Task<QString> readStoreDeviceId(std::shared_ptr<SecurityEventStore> store)
{
    if (!store)
        co_return QString();
    co_return co_await store->deviceId();
}

} // namespace

AuthDeviceIdSource securityStoreDeviceId(std::shared_ptr<SecurityEventStore> store)
{
    return [store] { return readStoreDeviceId(store); };
}

AuthDeviceIdSource programDeviceId()
{
    // Made on first use: opening a sign-in window touches no storage.
    auto store = std::make_shared<std::shared_ptr<SecurityEventStore>>();
    return [store] {
        if (!*store)
            *store = createSecurityEventStore();
        return readStoreDeviceId(*store);
    };
}

AuthDeviceIdSource programStableDeviceId()
{
    // Made on first use, like the store above: only a sign-in reads it.
    auto store = std::make_shared<std::shared_ptr<SecurityEventStore>>();
    return [store]() -> QCoro::Task<QString> {
        if (!*store)
            *store = createSecurityEventStore();
        co_return co_await resolveStableDeviceId(*store);
    };
}

QCoro::Task<QString> authFlowDeviceId(AuthDeviceIdSource source)
{
    QString id;
    if (source)
        id = (co_await source()).trimmed();
    if (id.isEmpty())
        throw CoreException(400, kAuthFlowNoDeviceText, Json(kAuthFlowNoDeviceCode));
    co_return id;
}

} // namespace orvane
