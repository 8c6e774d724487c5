#pragma once

#include <functional>

namespace orvane {

// The rules of a pull-to-refresh list, apart from any gesture: how far the list is pulled
// past its top goes in, a refresh comes out. Pulling past the arm distance arms it; letting go
// while armed starts exactly one refresh; pulling back below the distance first disarms it.
// While a refresh runs, further pulls do nothing.
class PullRefreshState
{
public:
    enum class Phase { idle, pulling, armed, refreshing };

    // Pixels past the top that arm a refresh.
    static constexpr double kArmDistance = 64;

    explicit PullRefreshState(std::function<void()> onRefresh, double armDistance = kArmDistance);

    // The list is held this far past its top (0: back at the top).
    void pull(double distance);
    // The pointer let go of the list.
    void release();
    // The refresh that a release started has ended.
    void finish();

    Phase phase() const { return phase_; }
    bool refreshing() const { return phase_ == Phase::refreshing; }
    double distance() const { return distance_; }
    // The share of the arm distance pulled so far, 0 to 1.
    double progress() const;

private:
    std::function<void()> onRefresh_;
    double armDistance_;
    Phase phase_ = Phase::idle;
    double distance_ = 0;
};

} // namespace orvane
