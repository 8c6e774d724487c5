#include "core/base/core_time.h"
#include "core/base/json_read.h"
#include "core/records/speak_span.h"

#include "scoped_time_zone.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

struct SpeakParseCase
{
    const char *name;
    const char *windows; // JSON text of "speak_windows", or nullptr for absent
    std::optional<qint64> legacyStart;
    std::optional<qint64> legacyEnd;
    QList<SpeakSpan> expected;
};

class SpeakParseTest : public ::testing::TestWithParam<SpeakParseCase>
{
};

TEST_P(SpeakParseTest, ReadsWindows)
{
    const SpeakParseCase &c = GetParam();
    const Json list = c.windows ? Json::parse(c.windows) : Json();
    EXPECT_EQ(parseSpeakWindows(c.windows ? &list : nullptr, c.legacyStart, c.legacyEnd), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpeakParseTest,
    ::testing::Values(
        SpeakParseCase{"pair and object", R"([[540, 1080], {"start": 1320, "end": 360}])", {}, {},
                       {{540, 1080}, {1320, 360}}},
        SpeakParseCase{"unusable elements are skipped",
                       R"([[540], [540, "1080"], {"start": 540}, {"start": 600, "end": 600},
                           {"start": -1, "end": 30}, {"start": 0, "end": 1440}, "9-18", 7, null, [60, 120]])",
                       {}, {}, {{60, 120}}},
        SpeakParseCase{"fractions truncate", R"([{"start": 539.9, "end": 1080}, [0.5, 30.7]])", {}, {},
                       {{539, 1080}, {0, 30}}},
        SpeakParseCase{"order and repeats stay", R"([[600, 700], [100, 200], [600, 700]])", {}, {},
                       {{600, 700}, {100, 200}, {600, 700}}},
        SpeakParseCase{"an array ignores the legacy pair", "[]", 1320, 360, {}},
        SpeakParseCase{"legacy pair crossing midnight", nullptr, 1320, 360, {{1320, 360}}},
        SpeakParseCase{"a non-array list falls back too", R"("x")", 1320, 360, {{1320, 360}}},
        SpeakParseCase{"legacy pair equal", nullptr, 1320, 1320, {}},
        SpeakParseCase{"legacy start only", nullptr, 1320, {}, {}},
        SpeakParseCase{"legacy pair unchecked", nullptr, -5, 5000, {{-5, 5000}}}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(SpeakSpan, ObjectWithTextEndFailsTheParse)
{
    const Json list = Json::parse(R"([{"start": "540", "end": 1080}])");
    EXPECT_THROW(parseSpeakWindows(&list, {}, {}), JsonParseError);
}

// Beijing 00:00 on 2024-03-07 is 16:00 UTC on the 6th.
Instant atBeijingMinute(int minute)
{
    return utcInstant(2024, 3, 6, 16) + minute * kMicrosPerMinute;
}

TEST(SpeakSpan, MinuteOfDayIsBeijingTimeWhateverTheMachineZone)
{
    test::ScopedTimeZone zone(test::kTzNewYork);
    EXPECT_EQ(beijingMinuteOfDay(utcInstant(2024, 3, 6, 16)), 0);
    EXPECT_EQ(beijingMinuteOfDay(utcInstant(2024, 3, 6, 15, 59, 59)), 1439);
    EXPECT_EQ(beijingMinuteOfDay(utcInstant(2024, 3, 6, 15, 59, 59) + 999999), 1439);
    EXPECT_EQ(beijingMinuteOfDay(utcInstant(2024, 3, 7, 1, 5)), 545);
    EXPECT_EQ(beijingMinuteOfDay(utcInstant(1969, 12, 31, 15, 59)), 1439);
}

TEST(SpeakSpan, OutsideWindowAtTheBoundaries)
{
    const QList<SpeakSpan> dayShift{{540, 1080}};
    const QList<SpeakSpan> withNight{{540, 1080}, {1320, 360}};
    struct Probe
    {
        QList<SpeakSpan> windows;
        int minute;
        bool outside;
    };
    const Probe probes[] = {
        {dayShift, 1079, false}, {dayShift, 1080, true},  {dayShift, 540, false}, {dayShift, 539, true},
        {dayShift, 0, true},     {withNight, 1410, false}, {withNight, 0, false}, {withNight, 359, false},
        {withNight, 360, true},  {withNight, 420, true},   {withNight, 1319, true}, {withNight, 1320, false},
        {{{600, 600}}, 0, false}, // an equal legacy pair is open all day
    };
    for (const Probe &p : probes)
        EXPECT_EQ(memberOutsideSpeakWindows(atBeijingMinute(p.minute), QStringLiteral("member"), p.windows), p.outside)
            << "minute " << p.minute;
}

TEST(SpeakSpan, StaffAndUnrestrictedTeamsMaySpeak)
{
    const QList<SpeakSpan> windows{{540, 1080}};
    EXPECT_FALSE(memberOutsideSpeakWindows(atBeijingMinute(1200), QStringLiteral("manager"), windows));
    EXPECT_FALSE(memberOutsideSpeakWindows(atBeijingMinute(1200), QStringLiteral("owner"), windows));
    EXPECT_TRUE(memberOutsideSpeakWindows(atBeijingMinute(1200), QStringLiteral("member"), windows));
    EXPECT_FALSE(memberOutsideSpeakWindows(atBeijingMinute(1200), QStringLiteral("member"), {}));
}

TEST(SpeakSpan, TextsAndBody)
{
    EXPECT_EQ(formatSpeakMinute(0), QStringLiteral("00:00"));
    EXPECT_EQ(formatSpeakMinute(545), QStringLiteral("09:05"));
    EXPECT_EQ(formatSpeakMinute(1439), QStringLiteral("23:59"));
    const QList<SpeakSpan> windows{{540, 720}, {840, 1080}};
    EXPECT_EQ(speakWindowsSummary(windows), QStringLiteral("09:00–12:00、14:00–18:00"));
    EXPECT_EQ(speakWindowsSummary({}), QStringLiteral("未设置"));
    EXPECT_EQ(speakWindowsClosedMessage(windows), QStringLiteral("当前不在发言时段（09:00–12:00、14:00–18:00）"));
    EXPECT_EQ(speakWindowBody(windows).dump(), R"({"windows":[{"start":540,"end":720},{"start":840,"end":1080}]})");
    EXPECT_EQ(speakWindowBody({}).dump(), R"({"windows":[]})");
}

} // namespace
} // namespace orvane
