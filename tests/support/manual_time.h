#pragma once

#include "core/base/time_source.h"

#include <chrono>
#include <map>
#include <set>
#include <optional>

namespace orvane::test {

// A clock and timer source that move only when the test says so. advance() fires every
// timer that falls due on the way, in order, with the clock set to each one's due time.
class ManualTime final : public Clock, public TimerSource
{
public:
    explicit ManualTime(Instant start = 1'700'000'000'000'000);
    ~ManualTime() override;

    Instant nowMicros() const override { return now_; }
    std::unique_ptr<Timer> createTimer(std::function<void()> onTimeout) override;

    void advance(std::chrono::milliseconds by);
    void advanceMicros(Instant by);
    int activeTimers() const;
    // How far ahead the earliest armed timer is due; none when no timer is armed. Shows when
    // the code under test re-arms a limit.
    std::optional<std::chrono::milliseconds> nextDueIn() const;

private:
    class ManualTimer;
    friend class ManualTimer;

    Instant now_;
    quint64 nextSeq_ = 0;
    std::map<std::pair<Instant, quint64>, ManualTimer *> due_;
    // Every timer made and not yet destroyed: each is cut loose when the time goes, armed or
    // not, because work of a finished test may still hold one.
    std::set<ManualTimer *> made_;
};

} // namespace orvane::test
