/*
 * Checks that the two notice watches are subscribed to once, however many core clients are
 * created.
 */
#include "core/api/core_client.h"
#include "core/base/notice_watch.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(CreateCoreClient, InstallsTheNoticeWatchesOnce)
{
    int teamClear = 0;
    int memoryWipe = 0;
    // The counting subscribers must be in place before the first client is created, since that is
    // when the subscriptions happen.
    teamClearNoticeWatch().setSubscriber([&] { ++teamClear; return std::function<void()>([] {}); });
    memoryWipeNoticeWatch().setSubscriber([&] { ++memoryWipe; return std::function<void()>([] {}); });
    auto first = createCoreClient(QStringLiteral("https://a.example/"));
    auto second = createCoreClient(QStringLiteral("https://a.example/"));
    EXPECT_EQ(teamClear, 1);
    EXPECT_EQ(memoryWipe, 1);
    EXPECT_EQ(first->absoluteUrl(QStringLiteral("x.png")), QStringLiteral("https://a.example/x.png"));
    EXPECT_NE(first, second);
}

} // namespace
} // namespace orvane
