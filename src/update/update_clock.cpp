/*
 * Provides one process-wide clock that reads std::chrono::steady_clock in whole microseconds: its
 * values serve to measure gaps, not to tell the time of day.
 */
#include "update/update_clock.h"

#include "core/base/time_source.h"

#include <chrono>

namespace orvane {
namespace {

class SteadyUpdateClock final : public Clock
{
public:
    Instant nowMicros() const override
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

} // namespace

Clock &updateMonotonicClock()
{
    static SteadyUpdateClock clock;
    return clock;
}

} // namespace orvane
