#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace orvane {

class Timer;
class TimerSource;

// The lock after a failed send or upload: `seconds` counts down once a second from the armed
// value to 0, telling the owner each step. Destroying it stops the count.
class MomentCooldown
{
public:
    static constexpr int kSeconds = 10;

    MomentCooldown(TimerSource &timers, std::function<void()> onChange);
    ~MomentCooldown();

    int seconds() const { return seconds_; }
    // Starts again from `seconds`, cancelling a running count.
    void arm(int seconds = kSeconds);

private:
    void tick();

    std::unique_ptr<Timer> timer_;
    std::function<void()> onChange_;
    int seconds_ = 0;
};

} // namespace orvane
