#pragma once

#include "core/base/json.h"
#include "core/base/time_source.h"
#include "sensitive/security_event.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

namespace orvane {

class SecurityEventStore;

// Posts one batch ({"events": [...]} is built by the sender); fails with CoreException
// when the server refuses it.
using SecurityEventSender = std::function<QCoro::Task<void>(Json events)>;

// Queues failed sign-in, reset and code attempts and sends them in batches of 20, with
// expiry after a day, a cap of 200 and exponential back-off. Nothing of it ever fails or
// reaches the user.
//
// The reporter is the one owner of the queue: it reads the stored queue once, then every
// capture and every sent batch changes its own copy and writes the whole of it, so a capture
// made while a batch is out is neither overwritten nor lost.
class SecurityEventReporter
{
public:
    SecurityEventReporter(std::shared_ptr<SecurityEventStore> store, SecurityEventSender sender,
                          Clock &clock = systemClock(), TimerSource &timers = systemTimers());
    ~SecurityEventReporter();
    SecurityEventReporter(const SecurityEventReporter &) = delete;
    SecurityEventReporter &operator=(const SecurityEventReporter &) = delete;

    // Classifies the failure of a "login", "reset" or "send_code" call and captures it when it
    // is one of the whitelisted events. The capture (and the flush after it) runs on by itself;
    // the task only tells when it is over and never fails.
    QCoro::Task<void> noteFailure(const std::exception &error, const QString &kind, const QString &platform);
    // A new password the reset form refused before asking the server.
    QCoro::Task<void> noteKnown(const QString &platform);
    // Sends the queue; without bypassing, nothing is sent while a back-off holds.
    QCoro::Task<void> flush(bool bypassBackoff = false);
    // Stops the retry timer for good. Destroying the reporter also stops a running flush
    // after the batch in the air.
    void dispose();

    // The failures in a row, for the back-off.
    int consecutiveFailures() const;

private:
    struct Core;
    static QCoro::Task<void> capture(std::shared_ptr<Core> core, AuthFailureEvent event, QString platform);
    static QCoro::Task<void> flushOn(std::shared_ptr<Core> core, bool bypassBackoff);
    static QCoro::Task<void> loadOnce(std::shared_ptr<Core> core);
    static QCoro::Task<void> saveQueue(std::shared_ptr<Core> core);
    static void hold(Core &core);
    static void dropExpired(Core &core);

    std::shared_ptr<Core> core_;
};

// The reporter of the running home, for the sign-in pages that have no handle on it: they
// report to whatever is installed and do nothing when none is. Held weakly; null clears it.
void installSecurityEventReporter(std::shared_ptr<SecurityEventReporter> reporter);
std::shared_ptr<SecurityEventReporter> installedSecurityEventReporter();

} // namespace orvane
