#pragma once

#include <QObject>
#include <chrono>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>

namespace orvane {

class Timer;
class TimerSource;

// When the stand-in answers: on a later turn of the event loop, after a delay on the
// injected timers, or never. Work queued here is dropped when the owner is destroyed.
class StandInTurns
{
public:
    explicit StandInTurns(TimerSource &timers);
    ~StandInTurns();

    // Runs the work on the next turn of the event loop.
    void post(std::function<void()> work);
    // Runs the work once the delay has passed on the injected timers (next turn for 0).
    void postAfter(std::chrono::milliseconds delay, std::function<void()> work);

    struct Awaiter
    {
        StandInTurns *turns;
        std::chrono::milliseconds delay;
        bool never;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() const noexcept {}
    };
    // co_await after(d): resumes on the next turn (d == 0) or once d has passed.
    Awaiter after(std::chrono::milliseconds delay) { return Awaiter{this, delay, false}; }
    // co_await never(): the call is left without an answer.
    Awaiter never() { return Awaiter{this, std::chrono::milliseconds(0), true}; }

private:
    TimerSource &timers_;
    QObject context_;
    std::map<quint64, std::unique_ptr<Timer>> pendingTimers_;
    quint64 nextTimer_ = 1;
};

} // namespace orvane
