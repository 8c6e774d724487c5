#pragma once

#include "core/base/time_source.h"

#include <limits>
#include <optional>

namespace orvane {

// The instant of a time in milliseconds since the epoch, as servers and peers send them; none
// when it lies beyond what an Instant holds (a forged or garbled number would overflow).
constexpr std::optional<Instant> instantFromMillis(qint64 millis)
{
    constexpr qint64 kLimit = std::numeric_limits<Instant>::max() / 1000;
    if (millis > kLimit || millis < -kLimit)
        return std::nullopt;
    return millis * 1000;
}

} // namespace orvane
