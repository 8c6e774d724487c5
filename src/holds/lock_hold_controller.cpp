/*
 * Counts a lock down against the given clock and lets the hold be left once it has run out. The
 * timer carries no time itself: a tick only announces a change, and the time left is worked out
 * afresh from the clock on every request.
 */
#include "holds/lock_hold_controller.h"

#include "core/base/core_time.h"

namespace orvane {

QString lockCountdownText(Instant left)
{
    if (left <= 0)
        return QStringLiteral("00:00");
    // Part seconds are dropped: 3725 s gives 1 hour, 62 % 60 = 2 minutes and 5 seconds, so
    // "01:02:05".
    const qint64 seconds = left / kMicrosPerSecond;
    const qint64 hours = seconds / 3600;
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    const QString minutesSeconds = two(seconds / 60 % 60) + QLatin1Char(':') + two(seconds % 60);
    return hours == 0 ? minutesSeconds : two(hours) + QLatin1Char(':') + minutesSeconds;
}

LockHoldController::LockHoldController(AccessHold hold, std::function<void()> leaveHold, const Clock &clock,
                                       TimerSource &timers, QObject *parent)
    : QObject(parent), hold_(std::move(hold)), leaveHold_(std::move(leaveHold)), clock_(clock)
{
    tick_ = timers.createTimer([this] {
        // Re-armed before the signal, so the next tick is already set while the slots run.
        tick_->start(kTick);
        Q_EMIT ticked();
    });
    tick_->start(kTick);
}

LockHoldController::~LockHoldController() = default;

Instant LockHoldController::timeLeft() const
{
    if (!hold_.expiresAt)
        return 0;
    return qMax<Instant>(0, *hold_.expiresAt - clock_.nowMicros());
}

void LockHoldController::retry()
{
    if (canRetry() && leaveHold_)
        leaveHold_();
}

} // namespace orvane

#include "moc_lock_hold_controller.cpp"
