/*
 * Holds start-up for a bounded update check, then picks the screen to open from the update urgency
 * and the session.
 */
#include "desktop/boot/startup_update_gate.h"

#include "core/async/deadline.h"
#include "update/startup_update_source.h"

namespace orvane {

QCoro::Task<void> awaitStartupUpdate(StartupUpdateSource *source, TimerSource *timers,
                                     std::chrono::milliseconds limit)
{
    try {
        // The check is started inside the try block, so an exception thrown while starting it is
        // swallowed like a time-out.
        co_await withTimeout(source->runSilentCheckOnce(), limit, QStringLiteral("startup update check"), *timers);
    } catch (...) {
        // The check is advice at start-up: neither its failure nor its slowness holds the home.
    }
}

StartupUpdateRoute startupUpdateRoute(UpdateUrgency urgency, bool hasSession)
{
    // A required update is tested first, so it locks the home even for a signed-in user.
    if (urgency == UpdateUrgency::Required)
        return StartupUpdateRoute::Locked;
    return hasSession ? StartupUpdateRoute::SignedIn : StartupUpdateRoute::Login;
}

QString startupUpdateRouteName(StartupUpdateRoute route)
{
    switch (route) {
    case StartupUpdateRoute::Locked:
        return QStringLiteral("locked");
    case StartupUpdateRoute::Login:
        return QStringLiteral("login");
    case StartupUpdateRoute::SignedIn:
        break;
    }
    return QStringLiteral("signedIn");
}

} // namespace orvane
