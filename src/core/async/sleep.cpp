#include "core/async/sleep.h"

#include "core/async/one_shot.h"
#include "core/async/wait_scope.h"
#include "core/base/time_source.h"

#include <memory>

namespace orvane {

QCoro::Task<void> sleepFor(TimerSource &timers, std::chrono::milliseconds delay, WaitScope *scope)
{
    OneShot woke = scope ? scope->open() : OneShot();
    std::unique_ptr<Timer> timer;
    if (delay.count() <= 0) {
        woke.settle(); // its resume is queued: the next turn of the loop
    } else {
        // A manual clock fires inside advance(); the shot still resumes us from the loop.
        timer = timers.createTimer([woke]() mutable { woke.settle(); });
        timer->start(delay);
    }
    co_await woke;
}

} // namespace orvane
