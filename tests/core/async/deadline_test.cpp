/*
 * Races a gated task against a three second limit on a manual clock to test withTimeout(). The
 * test picks the winner by settling the gate or by advancing the clock. Started holds the outer
 * task and keeps its value or error to be read after waitDone().
 */
#include "core/async/deadline.h"
#include "core/async/one_shot.h"
#include "manual_time.h"
#include "run_task.h"

#include <gtest/gtest.h>
#include <memory>

namespace orvane {
namespace {

// A call that answers `value` once the test settles its gate.
QCoro::Task<int> deadlineAnswer(OneShot gate, int value, std::shared_ptr<bool> finished = {})
{
    co_await gate;
    if (finished)
        *finished = true;
    co_return value;
}

TEST(WithTimeout, ResultBeforeTheLimit)
{
    test::ManualTime time;
    OneShot gate;
    test::Started<int> call(withTimeout(deadlineAnswer(gate, 7), std::chrono::seconds(3), {}, time));
    gate.settle();
    ASSERT_TRUE(call.waitDone());
    EXPECT_EQ(call.value(), 7);
    // A timer left running after the answer would still be counted here.
    EXPECT_EQ(time.activeTimers(), 0);
}

TEST(WithTimeout, LimitFirstFailsAndDropsTheLateResult)
{
    test::ManualTime time;
    OneShot gate;
    auto finished = std::make_shared<bool>(false);
    test::Started<int> call(
        withTimeout(deadlineAnswer(gate, 7, finished), std::chrono::seconds(3), QStringLiteral("login"), time));
    // 2999 ms is one short of the limit, so the call must still be pending after a loop turn; the
    // next 1 ms makes 3000 and ends it.
    time.advance(std::chrono::milliseconds(2999));
    QCoreApplication::processEvents();
    EXPECT_FALSE(call.done());
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(call.waitDone());
    try {
        std::rethrow_exception(call.error());
    } catch (const TimeoutException &timeout) {
        EXPECT_EQ(timeout.message(), QStringLiteral("login"));
    }
    // The call runs on and finishes later; its result goes nowhere.
    gate.settle();
    EXPECT_TRUE(test::spinUntil([&] { return *finished; }));
    // finished proves that the inner task ran past its gate, yet the call that already failed must
    // not gain a value.
    EXPECT_FALSE(call.value().has_value());
}

TEST(WithTimeout, FailurePassesThrough)
{
    test::ManualTime time;
    OneShot gate;
    auto failing = [](OneShot g) -> QCoro::Task<void> {
        co_await deadlineAnswer(g, 1);
        throw StateError(QStringLiteral("坏了"));
    };
    test::Started<void> call(withTimeout(failing(gate), std::chrono::seconds(3), {}, time));
    gate.settle();
    ASSERT_TRUE(call.waitDone());
    EXPECT_THROW(std::rethrow_exception(call.error()), StateError);
    time.advance(std::chrono::seconds(3)); // the stopped limit does not fire into a finished call
}

} // namespace
} // namespace orvane
