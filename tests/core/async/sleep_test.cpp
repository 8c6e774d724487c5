/*
 * Checks sleepFor() on a manual clock: reaching the delay makes the sleeper ready, and a turn of
 * the event loop then resumes it. activeTimers() shows whether a sleep still holds a timer, both
 * after a normal end and after its WaitScope has cut it short.
 */
#include "core/async/sleep.h"
#include "core/async/wait_scope.h"
#include "manual_time.h"
#include "run_task.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace orvane {
namespace {

TEST(SleepFor, WakesWhenTheManualClockReachesTheDelay)
{
    test::ManualTime time;
    test::Started<void> nap(sleepFor(time, std::chrono::milliseconds(250)));
    time.advance(std::chrono::milliseconds(249));
    QCoreApplication::processEvents();
    EXPECT_FALSE(nap.done());

    time.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(nap.done()) << "resumed inside advance(), not from the loop";
    ASSERT_TRUE(nap.waitDone());
    EXPECT_FALSE(nap.error());
    EXPECT_EQ(time.activeTimers(), 0);
}

TEST(SleepFor, ZeroIsTheNextTurnOfTheLoop)
{
    test::ManualTime time;
    test::Started<void> nap(sleepFor(time, std::chrono::milliseconds(0)));
    EXPECT_FALSE(nap.done());
    // A zero delay takes no timer from the clock, so it needs no advance(); running the loop is
    // enough to wake it.
    EXPECT_EQ(time.activeTimers(), 0);
    EXPECT_TRUE(nap.waitDone());
}

TEST(SleepFor, EndsWithItsScopeAndLetsGoOfItsTimer)
{
    test::ManualTime time;
    auto scope = std::make_unique<WaitScope>();
    test::Started<void> nap(sleepFor(time, std::chrono::seconds(5), scope.get()));
    EXPECT_EQ(time.activeTimers(), 1);
    scope.reset();
    ASSERT_TRUE(nap.done());
    EXPECT_THROW(std::rethrow_exception(nap.error()), AbandonedError);
    EXPECT_EQ(time.activeTimers(), 0);
    time.advance(std::chrono::seconds(5)); // nothing left to fire
}

} // namespace
} // namespace orvane
