/*
 * Runs parseCoreTime over a table of date texts and other JSON values and compares the result with
 * an instant in UTC. Each case first sets the machine's time zone, because a text without a zone
 * is read as local time. Instants count microseconds from 1970, so earlier times are negative.
 */
#include "core/base/core_time.h"

#include "scoped_time_zone.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

struct CoreTimeCase
{
    // Printed when a case fails. The gtest name is built from the index instead, as gtest allows
    // no blanks or punctuation there.
    const char *name;
    const char *zone; // machine zone while parsing
    Json value;
    // Absent when the value must be refused; parsing reports that by an empty result, not by an
    // exception.
    std::optional<Instant> expected;
};

class CoreTimeTest : public ::testing::TestWithParam<CoreTimeCase>
{
};

TEST_P(CoreTimeTest, ParsesToUtc)
{
    const CoreTimeCase &c = GetParam();
    // Has to be alive while parseCoreTime runs, so it is created before the call.
    test::ScopedTimeZone zone(c.zone);
    EXPECT_EQ(parseCoreTime(c.value), c.expected) << c.name;
}

// Midnight UTC, the anchor of the table: 08:00 at offset -0500 is 13:00 UTC and is written as this
// plus 13 hours.
const Instant kCoreTimeMarch7 = utcInstant(2024, 3, 7);
const Instant kCoreTimeHour = 3600 * kMicrosPerSecond;

// New York is four hours behind UTC in the July case and five in the March one, so both seasons
// are covered. A bare date in UTC+8 starts eight hours before midnight UTC. Fraction digits after
// the sixth are cut, not rounded: .123456789 gives 123456. Hour 24 is accepted with zero minutes
// and refused as 24:30, and February 30 is refused instead of rolling into March.
INSTANTIATE_TEST_SUITE_P(
    Table, CoreTimeTest,
    ::testing::Values(
        CoreTimeCase{"offset with colon", test::kTzNewYork, "2024-03-07T08:00:00+08:00", kCoreTimeMarch7},
        CoreTimeCase{"offset without colon", test::kTzChina, "2024-03-07T08:00:00-0500", kCoreTimeMarch7 + 13 * kCoreTimeHour},
        CoreTimeCase{"offset hours only", test::kTzChina, "2024-03-07T08:00+08", kCoreTimeMarch7},
        CoreTimeCase{"half-hour offset", test::kTzChina, "2024-03-07T08:30+0530", kCoreTimeMarch7 + 3 * kCoreTimeHour},
        CoreTimeCase{"zulu", test::kTzChina, "2024-03-07T08:00:00Z", kCoreTimeMarch7 + 8 * kCoreTimeHour},
        CoreTimeCase{"lower-case zulu", test::kTzChina, "2024-03-07T08:00:00z", kCoreTimeMarch7 + 8 * kCoreTimeHour},
        CoreTimeCase{"blank separator and blank before zone", test::kTzChina, "2024-03-07 08:00:00 +08:00", kCoreTimeMarch7},
        CoreTimeCase{"no zone is local time (UTC+8)", test::kTzChina, "2024-03-07 08:00:00", kCoreTimeMarch7},
        CoreTimeCase{"no zone is local time (New York, summer)", test::kTzNewYork, "2024-07-01T12:00:00",
                     utcInstant(2024, 7, 1, 16)},
        CoreTimeCase{"no zone is local time (New York, winter)", test::kTzNewYork, "2024-03-07T03:00",
                     kCoreTimeMarch7 + 8 * kCoreTimeHour},
        CoreTimeCase{"date only is local midnight", test::kTzChina, "2024-03-07", kCoreTimeMarch7 - 8 * kCoreTimeHour},
        CoreTimeCase{"basic form", test::kTzChina, "20240307T080000Z", kCoreTimeMarch7 + 8 * kCoreTimeHour},
        CoreTimeCase{"basic date only", test::kTzChina, "20240307", kCoreTimeMarch7 - 8 * kCoreTimeHour},
        CoreTimeCase{"hours only", test::kTzChina, "2024-03-07T08Z", kCoreTimeMarch7 + 8 * kCoreTimeHour},
        CoreTimeCase{"fraction to the microsecond", test::kTzChina, "2024-03-07T00:00:00.123456789Z",
                     kCoreTimeMarch7 + 123456},
        CoreTimeCase{"short fraction with comma", test::kTzChina, "2024-03-07T00:00:00,5Z", kCoreTimeMarch7 + 500000},
        CoreTimeCase{"24:00 is the next midnight", test::kTzChina, "2024-03-06T24:00:00Z", kCoreTimeMarch7},
        CoreTimeCase{"before 1970", test::kTzChina, "1969-12-31T23:59:59Z", -kMicrosPerSecond},
        CoreTimeCase{"empty", test::kTzChina, "", std::nullopt},
        CoreTimeCase{"not a date", test::kTzChina, "yesterday", std::nullopt},
        CoreTimeCase{"month 13", test::kTzChina, "2024-13-01", std::nullopt},
        CoreTimeCase{"February 30", test::kTzChina, "2024-02-30T00:00Z", std::nullopt},
        CoreTimeCase{"hour 25", test::kTzChina, "2024-03-07T25:00Z", std::nullopt},
        CoreTimeCase{"24:30", test::kTzChina, "2024-03-07T24:30Z", std::nullopt},
        CoreTimeCase{"other separator", test::kTzChina, "2024-03-07X08:00Z", std::nullopt},
        CoreTimeCase{"trailing text", test::kTzChina, "2024-03-07T08:00Z!", std::nullopt},
        CoreTimeCase{"zone on a bare date", test::kTzChina, "2024-03-07Z", std::nullopt},
        CoreTimeCase{"a number", test::kTzChina, 1709798400, std::nullopt},
        CoreTimeCase{"null", test::kTzChina, nullptr, std::nullopt},
        CoreTimeCase{"an object", test::kTzChina, Json{{"at", "2024-03-07"}}, std::nullopt}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

} // namespace
} // namespace orvane
