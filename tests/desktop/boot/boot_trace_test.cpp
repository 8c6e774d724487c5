/*
 * Checks the boot trace ring and the environment switch that controls its printing. A line goes
 * into the ring whether or not it is printed, and a dump prints what the ring holds even with the
 * switch off. The tests capture printed lines through the ring's sink and cover the switch values,
 * the twenty-line limit, the separation between rings and the shortening of details.
 */
#include "desktop/boot/boot_trace.h"
#include "manual_time.h"
#include "scoped_env.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// A null value stands for an unset variable, which is a separate case from one set to an empty
// text.
struct SwitchCase
{
    std::optional<QByteArray> value;
    bool on;
};

class BootTraceSwitch : public ::testing::TestWithParam<SwitchCase>
{
};

// The ring's content is the same in both modes; just the printing follows the switch. The
// environment is set before the ring is built and before the switch is read.
TEST_P(BootTraceSwitch, PrintsOrdinaryLinesOnlyWhenOn)
{
    test::ScopedEnv env("ORVANE_BOOT_TRACE", GetParam().value);
    QStringList printed;
    test::ManualTime time;
    BootTraceRing ring([&](const QString &line) { printed << line; }, time, time);
    EXPECT_EQ(bootTraceEnabled(), GetParam().on);
    bootTrace(QStringLiteral("binding"), QStringLiteral("ok"), {}, ring);
    EXPECT_EQ(printed, GetParam().on ? QStringList{QStringLiteral("[boot] binding ok")} : QStringList{});
    EXPECT_EQ(ring.lines(), QStringList{QStringLiteral("[boot] binding ok")});
}

// Blanks around the 1 are ignored, but the rest is compared as text: "01" equals one as a number
// and still counts as off.
INSTANTIATE_TEST_SUITE_P(Values, BootTraceSwitch,
                         ::testing::Values(SwitchCase{QByteArray("1"), true}, SwitchCase{QByteArray(" 1 "), true},
                                           SwitchCase{QByteArray("true"), false}, SwitchCase{QByteArray("01"), false},
                                           SwitchCase{QByteArray(""), false}, SwitchCase{std::nullopt, false}));

TEST(BootTraceRing, KeepsTheLastTwentyAndDumpsThemOldestFirst)
{
    test::ScopedEnv env("ORVANE_BOOT_TRACE", std::nullopt);
    QStringList printed;
    test::ManualTime time;
    BootTraceRing ring([&](const QString &line) { printed << line; }, time, time);
    for (int i = 1; i <= 21; ++i)
        ring.trace(QStringLiteral("s%1").arg(i), QStringLiteral("ok"));
    ASSERT_EQ(ring.lines().size(), 20);
    EXPECT_EQ(ring.lines().first(), QStringLiteral("[boot] s2 ok"));
    EXPECT_TRUE(printed.isEmpty());

    bootTraceDump(ring);
    ASSERT_EQ(printed.size(), 20);
    EXPECT_EQ(printed.first(), QStringLiteral("[boot][dump] [boot] s2 ok"));
    EXPECT_EQ(printed.last(), QStringLiteral("[boot][dump] [boot] s21 ok"));
}

// firstTime() answers true once for a key and false from then on, and it keeps that memory per
// ring: "canvas" is used up in one ring and still new in the other.
TEST(BootTraceRing, EachEngineHasItsOwnRingAndMarks)
{
    test::ManualTime time;
    BootTraceRing main([](const QString &) {}, time, time);
    BootTraceRing child([](const QString &) {}, time, time);
    main.trace(QStringLiteral("binding"), QStringLiteral("ok"));
    EXPECT_TRUE(child.lines().isEmpty());
    EXPECT_TRUE(main.firstTime(QStringLiteral("canvas")));
    EXPECT_FALSE(main.firstTime(QStringLiteral("canvas")));
    EXPECT_TRUE(child.firstTime(QStringLiteral("canvas")));
}

// `name` becomes part of the generated test's name, so it has to be unique and made of letters,
// digits and underscores.
struct DetailCase
{
    const char *name;
    std::optional<QString> detail;
    QString line;
};

class BootTraceDetail : public ::testing::TestWithParam<DetailCase>
{
};

// The ring is new for each case, so index 0 is the line just traced. value(0) gives an empty
// string if nothing was recorded, which fails the comparison instead of reading out of range.
TEST_P(BootTraceDetail, IsCleanedIntoOneShortLine)
{
    test::ManualTime time;
    BootTraceRing ring([](const QString &) {}, time, time);
    ring.trace(QStringLiteral("nim"), QStringLiteral("err"), GetParam().detail);
    EXPECT_EQ(ring.lines().value(0), GetParam().line);
}

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one code point, two UTF-16 units

// The limit is 80 UTF-16 units. Each line-break character turns into one space, so "\r\n" leaves
// two between a and b, while blanks at the ends go. With 78 z the emoji takes units 79 and 80 and
// just fits; with 79 it would need unit 81, so the whole pair is dropped and 79 units remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, BootTraceDetail,
    ::testing::Values(
        DetailCase{"absent", std::nullopt, QStringLiteral("[boot] nim err")},
        DetailCase{"empty", QString(), QStringLiteral("[boot] nim err")},
        DetailCase{"blanks", QStringLiteral("   \t "), QStringLiteral("[boot] nim err")},
        DetailCase{"line_breaks", QStringLiteral(" a\r\nb\nc "), QStringLiteral("[boot] nim err a  b c")},
        DetailCase{"long", QString(100, u'x'), QStringLiteral("[boot] nim err ") + QString(80, u'x')},
        DetailCase{"exactly_80", QString(80, u'y'), QStringLiteral("[boot] nim err ") + QString(80, u'y')},
        // Unit 80 would be the first half of a pair: the cut goes before the pair.
        DetailCase{"pair_across_the_cut", QString(79, u'z') + kEmoji + QStringLiteral("tail"),
                   QStringLiteral("[boot] nim err ") + QString(79, u'z')},
        DetailCase{"pair_before_the_cut", QString(78, u'z') + kEmoji + QStringLiteral("tail"),
                   QStringLiteral("[boot] nim err ") + QString(78, u'z') + kEmoji}),
    [](const ::testing::TestParamInfo<DetailCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace orvane
