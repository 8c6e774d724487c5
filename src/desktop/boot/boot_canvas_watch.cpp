#include "desktop/boot/boot_canvas_watch.h"

#include "desktop/boot/boot_trace.h"

#include <QString>

namespace orvane {

BootCanvasWatch::BootCanvasWatch(std::function<void()> onExpire, TimerSource &timers, BootTraceRing &ring,
                                 std::chrono::milliseconds limit)
    : onExpire_(std::move(onExpire)), timers_(timers), ring_(ring), limit_(limit)
{
}

BootCanvasWatch::~BootCanvasWatch() = default;

void BootCanvasWatch::arm()
{
    if (closed_ || timer_)
        return; // a fired timer is kept until the watch goes, so it never re-arms
    timer_ = timers_.createTimer([this] { expire(); });
    timer_->start(limit_);
}

void BootCanvasWatch::close()
{
    closed_ = true;
    if (timer_)
        timer_->stop();
    timer_.reset();
}

void BootCanvasWatch::expire()
{
    if (closed_)
        return;
    closed_ = true;
    // The timer may not be destroyed from inside its own callback: keep it until the watch goes.
    if (timer_)
        timer_->stop();
    ring_.trace(QStringLiteral("canvas-fallback"), QStringLiteral("ok"));
    ring_.dump();
    // The callback may destroy this watch (the home leaves the boot page).
    const auto onExpire = onExpire_;
    if (onExpire)
        onExpire();
}

} // namespace orvane
