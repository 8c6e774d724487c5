/*
 * Checks how a notice becomes the request for a desktop notification. The first test runs
 * clipDskToastText alone over a table of text, limit and expected result; the second runs
 * buildDskToast as a whole and reads back summary, body, hints and timeout. Clipping and escaping
 * meet only in the last check, where their order decides the result.
 */
#include "desktop/notify/dsk_toast_text.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

QString toastRepeated(const QString &unit, int times)
{
    return unit.repeated(times);
}

TEST(DskToastTextTest, ClipsDropControlsAndCutBetweenCharacters)
{
    const QString face = QString::fromUcs4(U"\U0001F600"); // two UTF-16 units
    struct Case
    {
        const char *name;
        QString text;
        qsizetype limit;
        QString expected;
    };
    // Limits count UTF-16 units of the text that is left once control characters are gone; tab,
    // line feed and carriage return stay. After 79 letters the face would fill units 80 and 81, so
    // it goes whole and 79 units remain; after 78 it ends at unit 80 and stays. In the last case,
    // cutting before the removal would leave 30 letters, not 80.
    const Case cases[] = {
        {"title of 100", toastRepeated(QStringLiteral("新"), 100), kDskToastTitleLimit, toastRepeated(QStringLiteral("新"), 80)},
        {"body of 300", toastRepeated(QStringLiteral("b"), 300), kDskToastBodyLimit, toastRepeated(QStringLiteral("b"), 200)},
        {"pair across unit 80", toastRepeated(QStringLiteral("a"), 79) + face + QStringLiteral("z"), kDskToastTitleLimit,
         toastRepeated(QStringLiteral("a"), 79)},
        {"pair ending at unit 80", toastRepeated(QStringLiteral("a"), 78) + face + QStringLiteral("z"), kDskToastTitleLimit,
         toastRepeated(QStringLiteral("a"), 78) + face},
        {"pair across unit 200", toastRepeated(QStringLiteral("b"), 199) + face, kDskToastBodyLimit,
         toastRepeated(QStringLiteral("b"), 199)},
        {"controls", QStringLiteral("a\u0000b\u000cc\u001fd\te\nf\rg\u0008h\u000bi"), kDskToastTitleLimit,
         QStringLiteral("abcd\te\nf\rghi")},
        {"cut after removal", QStringLiteral("\u0001").repeated(50) + toastRepeated(QStringLiteral("x"), 90),
         kDskToastTitleLimit, toastRepeated(QStringLiteral("x"), 80)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(clipDskToastText(c.text, c.limit), c.expected) << c.name;
}

TEST(DskToastTextTest, NormalIsShortAndSilentUrgentStaysUntilDismissed)
{
    // The second argument decides whether the body is escaped: true here gives entities, false
    // below leaves "a < b" as it is.
    const DskToastRequest normal = buildDskToast({QStringLiteral("新的朋友"), QStringLiteral("Bo <bo> & \"Al's\"")}, true);
    EXPECT_EQ(normal.summary, QStringLiteral("新的朋友"));
    EXPECT_EQ(normal.body, QStringLiteral("Bo &lt;bo&gt; &amp; &quot;Al&apos;s&quot;"));
    EXPECT_EQ(normal.hints.value(QStringLiteral("urgency")).value<uchar>(), 1);
    EXPECT_TRUE(normal.hints.value(QStringLiteral("suppress-sound")).toBool());
    EXPECT_EQ(normal.expireTimeout, -1);

    const DskToastRequest urgent =
        buildDskToast({QStringLiteral("<b>更新</b>"), QStringLiteral("a < b"), DskNoticeLevel::urgent}, false);
    EXPECT_EQ(urgent.summary, QStringLiteral("<b>更新</b>")); // a summary is never markup
    EXPECT_EQ(urgent.body, QStringLiteral("a < b"));
    EXPECT_EQ(urgent.hints.value(QStringLiteral("urgency")).value<uchar>(), 2);
    EXPECT_FALSE(urgent.hints.contains(QStringLiteral("suppress-sound")));
    // Zero means the notification does not expire, while the -1 above leaves the time to the
    // notification server.
    EXPECT_EQ(urgent.expireTimeout, 0);

    const QString longBody = toastRepeated(QStringLiteral("&"), 300);
    // Clipping comes before escaping: 300 ampersands become 200, then 200 whole entities of five
    // characters. The other order would leave 40.
    EXPECT_EQ(buildDskToast({QString(), longBody}, true).body, toastRepeated(QStringLiteral("&amp;"), 200));
}

} // namespace
} // namespace orvane
