/*
 * Checks how withTimeout settles a race between a task and a time limit, and that creating several
 * core clients installs the notice watches once. Gate holds the inner task until the test opens
 * it, and ManualTime is advanced by hand, so each test decides which side finishes first. Started
 * keeps the outcome as a value or an error, to be read after waitDone.
 */
#include "core/core_client.h"
#include "core/deadline.h"
#include "core/notice_watch.h"
#include "manual_time.h"
#include "run_task.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// A task that finishes when the test opens the gate (resumed from the event loop).
struct Gate
{
    // Empty until wait() suspends. The task must therefore be waiting before open() is called,
    // since resuming a null handle is undefined and an earlier opening is not remembered.
    std::coroutine_handle<> waiter;
    struct Awaiter
    {
        Gate *gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) noexcept { gate->waiter = h; }
        void await_resume() const noexcept {}
    };
    QCoro::Task<int> wait(int value)
    {
        co_await Awaiter{this};
        co_return value;
    }
    void open()
    {
        // The handle is copied into the queued call, so open() returns before the task continues.
        QMetaObject::invokeMethod(qApp, [h = waiter] { h.resume(); }, Qt::QueuedConnection);
    }
};

TEST(WithTimeout, ResultBeforeTheLimit)
{
    test::ManualTime time;
    // Declared before the call so that it is destroyed after it; the inner coroutine keeps a
    // pointer to the gate.
    Gate gate;
    test::Started<int> call(withTimeout(gate.wait(7), std::chrono::seconds(3), {}, time));
    gate.open();
    ASSERT_TRUE(call.waitDone());
    EXPECT_EQ(call.value(), 7);
    // An early result must also cancel the timer for the limit.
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
    bool innerDone = false;
    gate.open(); // the inner task finishes later without harm
    // Posted to the same receiver after the gate's own call, and Qt delivers such calls in posting
    // order. Once innerDone is true, the late task has already been resumed.
    QMetaObject::invokeMethod(qApp, [&innerDone] { innerDone = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(test::spinUntil([&] { return innerDone; }));
}

TEST(WithTimeout, FailurePassesThrough)
{
    test::ManualTime time;
    Gate gate;
    // The gate is a parameter because parameters are copied into the coroutine frame, whereas
    // captures live in the lambda object and could be gone on resumption.
    auto failing = [](Gate *g) -> QCoro::Task<void> {
        co_await g->wait(1);
        throw StateError(QStringLiteral("坏了"));
    };
    test::Started<void> call(withTimeout(failing(&gate), std::chrono::seconds(3), {}, time));
    gate.open();
    ASSERT_TRUE(call.waitDone());
    EXPECT_THROW(std::rethrow_exception(call.error()), StateError);
}

TEST(CreateCoreClient, InstallsTheNoticeWatchesOnce)
{
    int teamClear = 0;
    int memoryWipe = 0;
    // The counting subscribers are in place before the first client is created; a watch installed
    // per client would count 2.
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
