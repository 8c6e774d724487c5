#pragma once

#include "core/time_source.h"
#include "update/update_urgency.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>

namespace orvane {

class StartupUpdateSource;

inline constexpr std::chrono::milliseconds kStartupUpdateLimit{4'000};

// Gives the silent update check at most the limit, then yields the urgency known by then.
// Failures are ignored; a check that outlives the limit goes on in the background. The
// source is process-wide and outlives the check; the timers outlive the limit.
QCoro::Task<UpdateUrgency> awaitStartupUpdate(StartupUpdateSource *source, TimerSource *timers = &systemTimers(),
                                              std::chrono::milliseconds limit = kStartupUpdateLimit);

// Where the home goes after the gate.
enum class StartupUpdateRoute { Locked, Login, SignedIn };

StartupUpdateRoute startupUpdateRoute(UpdateUrgency urgency, bool hasSession);
// "locked", "login", "signedIn": the trace detail of the gate.
QString startupUpdateRouteName(StartupUpdateRoute route);

} // namespace orvane
