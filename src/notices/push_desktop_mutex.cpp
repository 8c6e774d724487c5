/*
 * Reads and writes one push setting through the IM SDK's settings service, with a second path for
 * writes. The port turns a missing service or a refused call into a StateError;
 * applyPushDesktopMutex() catches it, runs the caller's fallback and reports which path took the
 * change.
 */
#include "notices/push_desktop_mutex.h"

#include "core/transport/errors.h"
#include "imsdk/nim_settings_service.h"

namespace orvane {

NimPushDesktopMutexPort::NimPushDesktopMutexPort(NimSettingsService *settings) : settings_(settings) {}

QCoro::Task<bool> NimPushDesktopMutexPort::getNeed()
{
    // The guarded pointer is null both when no service was given and when it has since been
    // destroyed.
    if (!settings_)
        throw StateError(kReadFailed);
    const NimResult<bool> answer = co_await settings_->getPushMobileOnDesktopOnline();
    if (!answer.ok())
        throw StateError(kReadFailed);
    co_return answer.data == true;
}

QCoro::Task<void> NimPushDesktopMutexPort::setNeed(bool need)
{
    if (!settings_)
        throw StateError(kSetFailed);
    const NimStatus answer = co_await settings_->setPushMobileOnDesktopOnline(need);
    if (!answer.ok())
        throw StateError(kSetFailed);
}

QCoro::Task<PushMutexResult> applyPushDesktopMutex(bool need, std::shared_ptr<PushDesktopMutexPort> port,
                                                   PushMutexFallback fallback)
{
    // The failure is kept aside: a coroutine cannot await inside its catch block.
    std::exception_ptr refused;
    try {
        co_await port->setNeed(need);
        co_return PushMutexResult{PushMutexPath::sdk};
    } catch (...) {
        refused = std::current_exception();
    }
    if (!fallback)
        std::rethrow_exception(refused);
    // Not caught: if the fallback throws, the caller gets that failure and the port's is dropped.
    co_await fallback();
    co_return PushMutexResult{PushMutexPath::core};
}

} // namespace orvane
