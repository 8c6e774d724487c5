#pragma once

#include <QCoro/QCoroTask>
#include <chrono>

namespace orvane {

class TimerSource;
class WaitScope;

// co_await sleepFor(timers, d): resumes from the event loop once d has passed on the
// injected timers, or on the next turn of the loop when d is zero or less. With a scope,
// the sleep ends with AbandonedError when that scope closes first (its owner died).
// The timer source must outlive the sleep; the scope is only used when the sleep starts.
QCoro::Task<void> sleepFor(TimerSource &timers, std::chrono::milliseconds delay, WaitScope *scope = nullptr);

} // namespace orvane
