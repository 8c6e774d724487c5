#pragma once

#include "holds/access_hold.h"
#include "core/base/time_source.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace orvane {

// The lock countdown: "00:00" at zero, else MM:SS under an hour and HH:MM:SS from an hour on
// (hours keep counting past 24).
QString lockCountdownText(Instant left);

// The lock page's rules: the time left ticks every second on the injected timers, and the
// retry is open once the lock has run out.
class LockHoldController : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kTick{1};

    LockHoldController(AccessHold hold, std::function<void()> leaveHold, const Clock &clock, TimerSource &timers,
                       QObject *parent = nullptr);
    ~LockHoldController() override;

    const AccessHold &hold() const { return hold_; }
    // Never below zero; zero for a lock without an end.
    Instant timeLeft() const;
    QString countdownText() const { return lockCountdownText(timeLeft()); }
    bool canRetry() const { return timeLeft() == 0; }
    // Leaves the hold when the lock has run out.
    void retry();

Q_SIGNALS:
    // Once a second: the countdown moved.
    void ticked();

private:
    AccessHold hold_;
    std::function<void()> leaveHold_;
    const Clock &clock_;
    std::unique_ptr<Timer> tick_;
};

} // namespace orvane
