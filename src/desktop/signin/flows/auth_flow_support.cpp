/*
 * Passes failures of the sign-in flows on to the installed security reporter and to the hold
 * callback. The two report functions swallow what the reporter's calls throw, so the flow goes on
 * as if nothing had been reported.
 */
#include "desktop/signin/flows/auth_flow_support.h"

#include "core/base/brand.h"
#include "core/transport/core_exception.h"
#include "sensitive/security_event_reporter.h"

namespace orvane {

void reportAuthFlowFailure(const std::exception_ptr &failure, const QString &flow)
{
    const std::shared_ptr<SecurityEventReporter> reporter = installedSecurityEventReporter();
    if (!reporter || !failure)
        return;
    // Rethrowing gives access to the exception behind the pointer; one not derived from
    // std::exception ends in the outer catch and goes unreported.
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
    // Without a callback even a real hold answers false, which leaves the failure with the caller.
    if (!failure || !onAccessHold)
        return false;
    const std::optional<AccessHold> hold = AccessHold::fromException(failure);
    if (!hold)
        return false;
    onAccessHold(*hold);
    return true;
}

} // namespace orvane
