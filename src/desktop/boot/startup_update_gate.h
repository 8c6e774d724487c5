#pragma once

#include "core/base/time_source.h"
#include "lumet/update_urgency.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>

namespace orvane {

class StartupUpdateSource;

inline constexpr std::chrono::milliseconds kStartupUpdateLimit{4'000};

// Gives the silent update check at most the limit; the caller then reads the urgency known by
// then, if it still wants it. Failures are ignored; a check that outlives the limit goes on in
// the background. Nothing of the source is touched after the wait, which may end after the
// caller and the source are gone; the timers outlive the limit.
QCoro::Task<void> awaitStartupUpdate(StartupUpdateSource *source, TimerSource *timers = &systemTimers(),
                                              std::chrono::milliseconds limit = kStartupUpdateLimit);

// Where the home goes after the gate.
enum class StartupUpdateRoute { Locked, Login, SignedIn };

StartupUpdateRoute startupUpdateRoute(UpdateUrgency urgency, bool hasSession);
// "locked", "login", "signedIn": the trace detail of the gate.
QString startupUpdateRouteName(StartupUpdateRoute route);

} // namespace orvane
