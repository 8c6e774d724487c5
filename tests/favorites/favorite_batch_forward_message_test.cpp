/*
 * Checks the sentence shown after a batch forward by running a table of failure reasons and sent
 * counts through favoriteBatchForwardMessage.
 */
#include "favorites/list/favorite_batch_forward_message.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

struct BatchMessageCase
{
    const char *name;
    QStringList failures;
    int sent;
    QString expected;
};

TEST(FavoriteBatchForwardMessage, SaysWhatWasSentAndWhyTheRestFailed)
{
    const QString forty(40, QChar(u'错'));
    // Failures are counted before equal reasons merge: three texts that differ in whitespace give
    // "3 条失败" with one reason. Five distinct ones show the first three. With 0 sent, the "已转发"
    // part is dropped; a 41st character becomes "…".
    const QList<BatchMessageCase> cases = {
        {"all sent", {}, 3, QStringLiteral("已转发 3 条")},
        {"blanks differ only", {QStringLiteral("  网络  不可用 "), QStringLiteral("网络 不可用"), QStringLiteral("网络\t不可用")},
         1, QStringLiteral("已转发 1 条，3 条失败：网络 不可用")},
        {"five distinct, nothing sent",
         {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"), QStringLiteral("五")}, 0,
         QStringLiteral("5 条失败：一；二；三")},
        {"41 characters are cut", {forty + QStringLiteral("多")}, 0, QStringLiteral("1 条失败：") + forty + QStringLiteral("…")},
        {"exactly 40 stay whole", {forty}, 0, QStringLiteral("1 条失败：") + forty},
        {"blank reasons give no reason part", {QStringLiteral("  "), QString()}, 2, QStringLiteral("已转发 2 条，2 条失败")},
    };
    for (const BatchMessageCase &c : cases)
        EXPECT_EQ(favoriteBatchForwardMessage(c.failures, c.sent), c.expected) << c.name;
}

} // namespace
} // namespace orvane
