#pragma once

#include <QCoro/QCoroTask>
#include <functional>

namespace orvane {

// What a recovery does once the link is back; only exitOffline ever varies.
struct ConnectivityRecoveryPlan
{
    bool resetTransport = true;
    bool releaseSend = true;
    bool reconnect = true;
    bool exitOffline = false;

    bool operator==(const ConnectivityRecoveryPlan &) const = default;
};

ConnectivityRecoveryPlan planConnectivityRecovery(bool wasOffline);

// The steps the owner of the link probe supplies.
struct ConnectivityRecoverySteps
{
    std::function<void()> exitOffline;
    std::function<QCoro::Task<void>()> reconnect;
    // Releases held sends; the process-wide network link when not given.
    std::function<void()> releaseSend;
    std::function<void()> resetTransport;
    // Whether the application was in offline mode when the link came back.
    bool wasOffline = false;
};

// Resets the transport, releases held sends, leaves offline mode when the application was
// in it, then reconnects and waits for that. A failing step ends the recovery and its
// failure reaches the caller; the steps before it have run.
QCoro::Task<void> runConnectivityRecovery(ConnectivityRecoverySteps steps);

} // namespace orvane
