#include "imsdk_standin/standin_turns.h"

#include "core/time_source.h"

#include <QMetaObject>

namespace orvane {

StandInTurns::StandInTurns(TimerSource &timers) : timers_(timers) {}

StandInTurns::~StandInTurns() = default;

void StandInTurns::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
}

void StandInTurns::postAfter(std::chrono::milliseconds delay, std::function<void()> work)
{
    if (delay.count() <= 0) {
        post(std::move(work));
        return;
    }
    const quint64 id = nextTimer_++;
    // The timer fires outside the event loop's turn order (a manual clock fires it inside
    // advance()), so the work itself is posted; the timer is released on that turn too.
    auto timer = timers_.createTimer([this, id, work = std::move(work)]() mutable {
        post([this, id, work = std::move(work)] {
            pendingTimers_.erase(id);
            work();
        });
    });
    timer->start(delay);
    pendingTimers_[id] = std::move(timer);
}

void StandInTurns::Awaiter::await_suspend(std::coroutine_handle<> handle)
{
    if (never)
        return; // the frame stays suspended: the caller never gets an answer
    turns->postAfter(delay, [handle] { handle.resume(); });
}

} // namespace orvane
