/*
 * The real clocks and timers behind the abstract time interfaces. Each accessor returns one shared
 * object, built on first use and kept for the life of the process; each timer belongs to the
 * caller that asked for it.
 */
#include "core/base/time_source.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

namespace orvane {
namespace {

class SystemClock final : public Clock
{
public:
    Instant nowMicros() const override
    {
        // Counted in microseconds but only millisecond-fine, so two calls close together can
        // return the same instant.
        return QDateTime::currentMSecsSinceEpoch() * 1000;
    }
};

// Counts from its own construction, the first monotonicClock() call. Its values compare only with
// each other within this process, never with systemClock() or a stored time.
class SteadyClock final : public Clock
{
public:
    SteadyClock() { started_.start(); }
    Instant nowMicros() const override { return started_.nsecsElapsed() / 1000; }

private:
    QElapsedTimer started_;
};

class QtTimer final : public Timer
{
public:
    explicit QtTimer(std::function<void()> onTimeout)
    {
        timer_.setSingleShot(true);
        // Qt's default coarse timer may be off by about 5 percent of the interval.
        timer_.setTimerType(Qt::PreciseTimer);
        // The connection owns the callback, so whatever it captures lives until the timer is
        // destroyed. It fires from the event loop of the thread that created the timer, even for a
        // delay of 0.
        QObject::connect(&timer_, &QTimer::timeout, [fire = std::move(onTimeout)] { fire(); });
    }
    void start(std::chrono::milliseconds delay) override { timer_.start(delay); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

class SystemTimers final : public TimerSource
{
public:
    std::unique_ptr<Timer> createTimer(std::function<void()> onTimeout) override
    {
        return std::make_unique<QtTimer>(std::move(onTimeout));
    }
};

} // namespace

Clock &systemClock()
{
    static SystemClock clock;
    return clock;
}

Clock &monotonicClock()
{
    static SteadyClock clock;
    return clock;
}

TimerSource &systemTimers()
{
    static SystemTimers timers;
    return timers;
}

} // namespace orvane
