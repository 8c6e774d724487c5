#include "core/core_client.h"
#include "core/deadline.h"
#include "core/notice_watch.h"
#include "manual_time.h"
#include "run_task.h"

#include <QCoro/QCoroTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// A task that finishes when the test says so.
struct Gate
{
    bool open = false;
    QCoro::Task<int> wait(int value)
    {
        while (!open)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return value;
    }
};

TEST(WithTimeout, ResultBeforeTheLimit)
{
    test::ManualTime time;
    Gate gate;
    test::Started<int> call(withTimeout(gate.wait(7), std::chrono::seconds(3), {}, time));
    gate.open = true;
    ASSERT_TRUE(call.waitDone());
    EXPECT_EQ(call.value(), 7);
    EXPECT_EQ(time.activeTimers(), 0);
}

TEST(WithTimeout, LimitFirstFailsAndDropsTheLateResult)
{
    test::ManualTime time;
    Gate gate;
    test::Started<int> call(withTimeout(gate.wait(7), std::chrono::seconds(3), QStringLiteral("login"), time));
    time.advance(std::chrono::seconds(3));
    ASSERT_TRUE(call.waitDone());
    EXPECT_THROW(std::rethrow_exception(call.error()), TimeoutException);
    gate.open = true; // the inner task finishes later without harm
    test::spinUntil([] { return false; }, std::chrono::milliseconds(5));
}

TEST(WithTimeout, FailurePassesThrough)
{
    test::ManualTime time;
    auto failing = []() -> QCoro::Task<void> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        throw StateError(QStringLiteral("坏了"));
    };
    EXPECT_THROW(test::runTask(withTimeout(failing(), std::chrono::seconds(3), {}, time)), StateError);
}

TEST(CreateCoreClient, InstallsTheNoticeWatchesOnce)
{
    int teamClear = 0;
    int memoryWipe = 0;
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
