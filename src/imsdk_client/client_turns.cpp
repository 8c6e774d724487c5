#include "imsdk_client/client_turns.h"

#include "core/async/one_shot.h"
#include "core/async/sleep.h"
#include "core/base/time_source.h"
#include "imsdk/nim_codes.h"
#include "imsdk/nim_failure.h"

#include <QMetaObject>

namespace orvane {

namespace {

QCoro::Task<void> localWaitUnanswered(OneShot unanswered) { co_await unanswered; }

} // namespace

ClientTurns::ClientTurns(TimerSource &timers) : timers_(timers) {}

// The waiting calls end first, while the rest of the turns is still whole.
ClientTurns::~ClientTurns() { waits_.close(); }

void ClientTurns::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
}

void ClientTurns::postAfter(std::chrono::milliseconds delay, std::function<void()> work)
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

QCoro::Task<void> ClientTurns::after(std::chrono::milliseconds delay)
{
    return cancelledWhenEnded(sleepFor(timers_, delay, &waits_));
}

QCoro::Task<void> ClientTurns::never() { return cancelledWhenEnded(localWaitUnanswered(waits_.open())); }

void ClientTurns::endUnanswered() { waits_.close(); }

// What the SDK says of a call whose client closed under it.
QCoro::Task<void> ClientTurns::cancelledWhenEnded(QCoro::Task<void> wait)
{
    try {
        co_await std::move(wait);
    } catch (const AbandonedError &) {
        throw NimSdkException(nimcode::kCancelled, QStringLiteral("the client closed"));
    }
}

} // namespace orvane
