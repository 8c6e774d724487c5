#pragma once

#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>

namespace orvane {

// Microseconds since the Unix epoch, UTC: the one instant type of the model.
using Instant = qint64;

class Clock
{
public:
    virtual ~Clock() = default;
    virtual Instant nowMicros() const = 0;
};

// A one-shot timer; start() re-arms it, stop() disarms it.
class Timer
{
public:
    virtual ~Timer() = default;
    virtual void start(std::chrono::milliseconds delay) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Where periods and limits come from, so that tests can move time instead of waiting.
class TimerSource
{
public:
    virtual ~TimerSource() = default;
    // The callback runs on the owner's thread, never inside start().
    virtual std::unique_ptr<Timer> createTimer(std::function<void()> onTimeout) = 0;
};

Clock &systemClock();
// Only moves forward, from an arbitrary start: for gaps and ages that a wall clock set back
// must not stretch or stall.
Clock &monotonicClock();
TimerSource &systemTimers();

} // namespace orvane
