#include "desktop/signin/flows/auth_flow_support.h"

#include "core/base/brand.h"
#include "core/transport/core_exception.h"
#include "sensitive/security_event_reporter.h"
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
    // Made on first use: opening the sign-in window touches no storage.
    auto store = std::make_shared<std::shared_ptr<SecurityEventStore>>();
    return [store] {
        if (!*store)
            *store = createSecurityEventStore();
        return readStoreDeviceId(*store);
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

void reportAuthFlowFailure(const std::exception_ptr &failure, const QString &flow)
{
    const std::shared_ptr<SecurityEventReporter> reporter = installedSecurityEventReporter();
    if (!reporter || !failure)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        try {
            // The capture runs on by itself; nothing waits for it.
            QCoro::Task<void> noted = reporter->noteFailure(error, flow, currentPlatformTag());
            Q_UNUSED(noted);
        } catch (...) {
        }
    } catch (...) {
    }
}

void reportWeakResetPassword()
{
    const std::shared_ptr<SecurityEventReporter> reporter = installedSecurityEventReporter();
    if (!reporter)
        return;
    try {
        QCoro::Task<void> noted = reporter->noteKnown(currentPlatformTag());
        Q_UNUSED(noted);
    } catch (...) {
    }
}

bool handAuthFlowHold(const std::exception_ptr &failure, const std::function<void(AccessHold)> &onAccessHold)
{
    if (!failure || !onAccessHold)
        return false;
    const std::optional<AccessHold> hold = AccessHold::fromException(failure);
    if (!hold)
        return false;
    onAccessHold(*hold);
    return true;
}

} // namespace orvane
