#pragma once

#include "core/base/json.h"
#include "core/base/time_source.h"

#include <QString>
#include <optional>

namespace orvane {

inline constexpr Instant kMicrosPerSecond = 1'000'000;
inline constexpr Instant kMicrosPerMinute = 60 * kMicrosPerSecond;

// A product-server time: a non-empty JSON string holding an ISO-8601 date or date-time
// ("2024-03-07", "20240307T0830", "2024-03-07 08:30:00.123456+08:00", "...Z", "...-0500").
// A text without a zone is the machine's local time. Anything else is no time; never fails.
std::optional<Instant> parseCoreTime(const Json &value);
std::optional<Instant> parseCoreTimeText(const QString &text);

// The instant of a UTC calendar date and time, for callers that build instants by hand.
Instant utcInstant(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

} // namespace orvane
