#pragma once

namespace orvane {

class Clock;

// A clock that only moves forward (from an arbitrary start): the check gap of the update
// service throttles, and a wall clock set back must not stall it.
Clock &updateMonotonicClock();

} // namespace orvane
