/*
 * Carries out the recovery after the link returns: the plan says which steps apply, and the
 * supplied callbacks do the work.
 */
#include "core/transport/connectivity_recovery.h"

#include "core/transport/network_link.h"

namespace orvane {

ConnectivityRecoveryPlan planConnectivityRecovery(bool wasOffline)
{
    ConnectivityRecoveryPlan plan;
    plan.exitOffline = wasOffline;
    return plan;
}

// Taken by value so that the callbacks live in the coroutine frame while reconnect is awaited.
QCoro::Task<void> runConnectivityRecovery(ConnectivityRecoverySteps steps)
{
    const ConnectivityRecoveryPlan plan = planConnectivityRecovery(steps.wasOffline);
    if (plan.resetTransport && steps.resetTransport)
        steps.resetTransport();
    if (plan.releaseSend) {
        // Unlike the other steps, this one has a fallback when its callback is empty.
        if (steps.releaseSend)
            steps.releaseSend();
        else
            networkLink().releaseSend();
    }
    if (plan.exitOffline && steps.exitOffline)
        steps.exitOffline();
    if (plan.reconnect && steps.reconnect)
        co_await steps.reconnect();
}

} // namespace orvane
