/*
 * Counts down by restarting a one-second timer from each tick while time remains: `arm(3)` reports
 * 3, 2, 1 and 0.
 */
#include "phone/moments/moment_cooldown.h"

#include "core/base/time_source.h"

namespace orvane {

MomentCooldown::MomentCooldown(TimerSource &timers, std::function<void()> onChange)
    : timer_(timers.createTimer([this] { tick(); })), onChange_(std::move(onChange))
{
}

MomentCooldown::~MomentCooldown() = default;

void MomentCooldown::arm(int seconds)
{
    // Drops a pending tick of the earlier count, which would shorten the new one's first second.
    timer_->stop();
    seconds_ = seconds;
    if (seconds_ > 0)
        timer_->start(std::chrono::seconds(1));
    if (onChange_)
        onChange_();
}

void MomentCooldown::tick()
{
    if (seconds_ > 1) {
        --seconds_;
        timer_->start(std::chrono::seconds(1));
    } else {
        seconds_ = 0;
    }
    if (onChange_)
        onChange_();
}

} // namespace orvane
