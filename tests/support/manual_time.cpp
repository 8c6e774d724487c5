/*
 * A clock that moves only when told to, running timer callbacks inside the advancing call. A
 * started timer has one entry in the clock's due_, ordered by due instant, and keeps the matching
 * key to remove it. Destroying the clock detaches its remaining timers, so they no longer reach
 * into it.
 */
#include "manual_time.h"

#include <optional>

namespace orvane::test {

class ManualTime::ManualTimer final : public Timer
{
public:
    ManualTimer(ManualTime *time, std::function<void()> fire) : time_(time), fire_(std::move(fire))
    {
        time_->made_.insert(this);
    }
    ~ManualTimer() override
    {
        stop();
        if (time_)
            time_->made_.erase(this);
    }

    // A timer whose time is gone never fires again.
    void start(std::chrono::milliseconds delay) override
    {
        stop();
        if (!time_)
            return;
        // Milliseconds become microseconds; the sequence number makes timers due at the same
        // instant fire in the order they were started.
        key_ = {time_->now_ + Instant(delay.count()) * 1000, time_->nextSeq_++};
        time_->due_[*key_] = this;
    }
    void stop() override
    {
        if (key_ && time_)
            time_->due_.erase(*key_);
        key_.reset();
    }
    bool isActive() const override { return key_.has_value(); }

    void fire()
    {
        // Cleared before the callback, so a restart from inside it keeps its new key.
        key_.reset();
        auto fire = fire_; // the callback may destroy this timer
        fire();
    }
    void detach()
    {
        key_.reset();
        time_ = nullptr;
    }

private:
    ManualTime *time_;
    std::function<void()> fire_;
    std::optional<std::pair<Instant, quint64>> key_;
};

ManualTime::ManualTime(Instant start) : now_(start) {}

ManualTime::~ManualTime()
{
    for (ManualTimer *timer : made_)
        timer->detach();
}

std::unique_ptr<Timer> ManualTime::createTimer(std::function<void()> onTimeout)
{
    return std::make_unique<ManualTimer>(this, std::move(onTimeout));
}

void ManualTime::advance(std::chrono::milliseconds by) { advanceMicros(Instant(by.count()) * 1000); }

void ManualTime::advanceMicros(Instant by)
{
    const Instant target = now_ + by;
    while (!due_.empty() && due_.begin()->first.first <= target) {
        auto it = due_.begin();
        ManualTimer *timer = it->second;
        // The clock stands at the due instant during the callback: a 30 ms timer that restarts
        // itself fires at 30, 60 and 90 within a 100 ms advance.
        now_ = std::max(now_, it->first.first);
        due_.erase(it);
        timer->fire();
    }
    now_ = target;
}

int ManualTime::activeTimers() const { return int(due_.size()); }

std::optional<std::chrono::milliseconds> ManualTime::nextDueIn() const
{
    if (due_.empty())
        return std::nullopt;
    return std::chrono::milliseconds((due_.begin()->first.first - now_) / 1000);
}

} // namespace orvane::test
