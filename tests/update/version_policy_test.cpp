/*
 * Pins the version rules that decide how urgent an update is, by running tables of version texts
 * through both the throwing calls and their tolerant counterparts. Urgency depends on the core
 * numbers alone: a higher patch is optional, a higher minor or major is required, and anything
 * equal or lower is none. The remaining tests fix the strict grammar, the length limit and the
 * comparison that ignores suffixes.
 */
#include "update/update_versions.h"
#include "update/version_policy.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

struct UrgencyCase
{
    const char *text;
    UpdateUrgency urgency;
};

TEST(VersionPolicy, UrgencyAgainstTheRunningVersion)
{
    // These rows hold only while the running core version is 1.0.9, so raising it means revising
    // them, as well as the compareVersions check below. The pair 1.0.9 and 1.0.10 also proves
    // numeric comparison, since as text "1.0.10" would sort first.
    const UrgencyCase cases[] = {
        {"1.0.9", UpdateUrgency::None},      {"1.0.9+95", UpdateUrgency::None},
        {"1.0.9-beta", UpdateUrgency::None}, {"1.0.8", UpdateUrgency::None},
        {"0.9.99", UpdateUrgency::None},     {"1.0.10", UpdateUrgency::Optional},
        {"1.0.10+1", UpdateUrgency::Optional}, {"1.1.0", UpdateUrgency::Required},
        {"2.0.0", UpdateUrgency::Required},  {"1.1.0-rc.1", UpdateUrgency::Required},
        {"0.99.0", UpdateUrgency::None},     {"999999999.0.0", UpdateUrgency::Required},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(updateUrgency(text), c.urgency) << c.text;
        EXPECT_EQ(updateUrgencyFor(text), c.urgency) << c.text;
        EXPECT_EQ(isRemoteNewer(text), c.urgency != UpdateUrgency::None) << c.text;
        EXPECT_EQ(isRequired(text), c.urgency == UpdateUrgency::Required) << c.text;
    }
}

TEST(VersionPolicy, RefusesWhatIsNoStrictSemanticVersion)
{
    const QString refused[] = {
        QStringLiteral("1.0"),        QStringLiteral("1.00.10"),   QStringLiteral("01.0.10"),
        QStringLiteral("1.0.10.1"),   QStringLiteral("v1.0.10"),   QStringLiteral(" 1.0.10"),
        QStringLiteral("1.0.10 "),    QStringLiteral("1.0.10\n"),  QStringLiteral("1.0.10-"),
        QStringLiteral("1.0.10+"),    QStringLiteral("1.0.10-a..b"), QStringLiteral("1000000000.0.0"),
        QStringLiteral("１.0.10"),    QStringLiteral(""),          QStringLiteral("1.0.10-ä"),
    };
    for (const QString &text : refused) {
        EXPECT_FALSE(tryParseVersion(text)) << qPrintable(text);
        EXPECT_THROW(parseVersion(text), VersionFormatError) << qPrintable(text);
        EXPECT_THROW(updateUrgency(text), VersionFormatError) << qPrintable(text);
        // The tolerant call turns a malformed version into None, where updateUrgency throws.
        EXPECT_EQ(updateUrgencyFor(text), UpdateUrgency::None) << qPrintable(text);
    }
    try {
        parseVersion(QStringLiteral("v2"));
        FAIL();
    } catch (const VersionFormatError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("version"));
        EXPECT_EQ(error.source(), QStringLiteral("v2"));
    }
}

TEST(VersionPolicy, LengthLimitIsOneHundredTwentyEightCharacters)
{
    const QString head = QStringLiteral("1.0.10+");
    // The head has 7 characters, so 121 letters fill the text to exactly 128; one more must be
    // refused.
    const QString exact = head + QString(kVersionMaxLength - head.size(), QLatin1Char('a'));
    ASSERT_EQ(exact.size(), 128);
    const auto parsed = tryParseVersion(exact);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->raw, exact);
    EXPECT_FALSE(tryParseVersion(exact + QLatin1Char('a')));
}

TEST(VersionPolicy, ComparesTheCoreOnly)
{
    const Version a = parseVersion(QStringLiteral("1.2.3-rc.1+7"));
    EXPECT_EQ(a.major, 1u);
    EXPECT_EQ(a.minor, 2u);
    EXPECT_EQ(a.patch, 3u);
    EXPECT_EQ(a.toString(), QStringLiteral("1.2.3-rc.1+7"));
    EXPECT_EQ(compareCore(a, parseVersion(QStringLiteral("1.2.3"))), 0);
    // Minor 2 is below minor 10 as a number, though "10" sorts before "2" as text.
    EXPECT_EQ(compareCore(a, parseVersion(QStringLiteral("1.10.0"))), -1);
    EXPECT_EQ(compareCore(parseVersion(QStringLiteral("2.0.0")), a), 1);
    EXPECT_EQ(compareVersions(QStringLiteral("1.0.9-rc.1")), 0);
    EXPECT_TRUE(sameCoreVersion(QStringLiteral("1.0.10"), QStringLiteral("1.0.10+3")));
    EXPECT_FALSE(sameCoreVersion(QStringLiteral("1.0.10"), QStringLiteral("1.0.11")));
    // Identical texts still don't count as the same core when neither parses.
    EXPECT_FALSE(sameCoreVersion(QStringLiteral("1.0"), QStringLiteral("1.0")));
}

} // namespace
} // namespace orvane
