#pragma once

#include "core/base/time_source.h"

#include <chrono>
#include <functional>
#include <memory>

namespace orvane {

class BootTraceRing;

inline constexpr std::chrono::milliseconds kBootCanvasLimit{20'000};

// Makes the home leave the boot page once the limit has passed, whatever the boot is
// waiting for. Fires at most once; a closed watch never fires.
class BootCanvasWatch
{
public:
    BootCanvasWatch(std::function<void()> onExpire, TimerSource &timers, BootTraceRing &ring,
                    std::chrono::milliseconds limit = kBootCanvasLimit);
    ~BootCanvasWatch();
    BootCanvasWatch(const BootCanvasWatch &) = delete;
    BootCanvasWatch &operator=(const BootCanvasWatch &) = delete;

    // Starts the limit unless the watch is closed or already running.
    void arm();
    void close();
    bool closed() const { return closed_; }
    bool running() const { return timer_ && timer_->isActive(); }

private:
    void expire();

    std::function<void()> onExpire_;
    TimerSource &timers_;
    BootTraceRing &ring_;
    std::chrono::milliseconds limit_;
    std::unique_ptr<Timer> timer_;
    bool closed_ = false;
};

} // namespace orvane
