#pragma once

#include "core/async/wait_scope.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace orvane {

class Timer;
class TimerSource;

// When the stand-in answers: on a later turn of the event loop, after a delay on the
// injected timers, or never. Work queued here is dropped when the owner is destroyed; calls
// still waiting here end then (or at endUnanswered()), so no call's frame outlives it.
class ClientTurns
{
public:
    explicit ClientTurns(TimerSource &timers);
    ~ClientTurns();

    // Runs the work on the next turn of the event loop.
    void post(std::function<void()> work);
    // Runs the work once the delay has passed on the injected timers (next turn for 0).
    void postAfter(std::chrono::milliseconds delay, std::function<void()> work);

    // co_await after(d): resumes on the next turn (d == 0) or once d has passed.
    QCoro::Task<void> after(std::chrono::milliseconds delay);
    // co_await never(): the call is left without an answer until the client closes.
    QCoro::Task<void> never();
    // The client closes: every call still waiting here (and any later one) fails at once
    // with NimSdkException(kCancelled), while the client is still whole.
    void endUnanswered();

private:
    static QCoro::Task<void> cancelledWhenEnded(QCoro::Task<void> wait);

    TimerSource &timers_;
    QObject context_;
    std::map<quint64, std::unique_ptr<Timer>> pendingTimers_;
    quint64 nextTimer_ = 1;
    WaitScope waits_;
};

} // namespace orvane
