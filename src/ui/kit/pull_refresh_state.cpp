/*
 * Follows a pull through idle, pulling, armed and refreshing, and calls the callback when an armed
 * pull is released; pulls and releases are then ignored until finish().
 */
#include "ui/kit/pull_refresh_state.h"

#include <algorithm>
#include <cmath>

namespace orvane {

PullRefreshState::PullRefreshState(std::function<void()> onRefresh, double armDistance)
    : onRefresh_(std::move(onRefresh)), armDistance_(armDistance)
{
}

void PullRefreshState::pull(double distance)
{
    if (phase_ == Phase::refreshing)
        return;
    distance_ = std::isfinite(distance) ? std::max(0.0, distance) : 0.0;
    // With an arm distance of 80, a pull of 79 is pulling and 80 is armed; dragging back disarms
    // it.
    phase_ = distance_ <= 0 ? Phase::idle : distance_ >= armDistance_ ? Phase::armed : Phase::pulling;
}

void PullRefreshState::release()
{
    if (phase_ == Phase::refreshing)
        return;
    distance_ = 0;
    if (phase_ != Phase::armed) {
        phase_ = Phase::idle;
        return;
    }
    // Set before the callback, which may call finish() before it returns.
    phase_ = Phase::refreshing;
    if (onRefresh_)
        onRefresh_();
}

void PullRefreshState::finish()
{
    if (phase_ != Phase::refreshing)
        return;
    phase_ = Phase::idle;
    distance_ = 0;
}

double PullRefreshState::progress() const
{
    if (phase_ == Phase::refreshing)
        return 1;
    return armDistance_ > 0 ? std::clamp(distance_ / armDistance_, 0.0, 1.0) : 1.0;
}

} // namespace orvane
