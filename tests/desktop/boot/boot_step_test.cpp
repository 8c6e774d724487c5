/*
 * Runs boot steps against a trace ring on manual time and checks the three ways they can end:
 * done, failed or out of time. Small coroutines stand in for the operations, some throwing at once
 * and some waiting on a gate that the test settles. A step records a "take" line first and one
 * closing line after it; a failure or a passed limit also dumps the ring. The name helper that
 * supplies the failure text is checked last.
 */
#include "core/async/one_shot.h"
#include "core/transport/errors.h"
#include "desktop/boot/boot_step.h"
#include "manual_time.h"
#include "run_task.h"
#include "scoped_env.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace orvane {
namespace {

// Lives in an unnamed namespace, so the expected "err StoreBroken" also shows that this qualifier
// is dropped from the traced name.
class StoreBroken : public Failure
{
public:
    using Failure::Failure;
};

// The unreachable co_return is what makes this a coroutine. The exception is therefore kept in the
// task and comes out when it is awaited, not at the call.
QCoro::Task<void> failsAtOnce()
{
    throw StoreBroken(QStringLiteral("disk full"));
    co_return;
}

// Throws a time-out exception of its own, so a step has to tell it apart from its own limit
// running out.
QCoro::Task<void> throwsOwnTimeout()
{
    throw TimeoutException(QStringLiteral("inner"));
    co_return;
}

// Takes the gate and the flag by value because the operation can outlive the step that gave up on
// it. The shared flag then still has a live target when the gate opens late.
QCoro::Task<int> answersWhenOpened(OneShot gate, int value, std::shared_ptr<bool> finished)
{
    co_await gate;
    *finished = true;
    co_return value;
}

QCoro::Task<void> waitsFor(OneShot gate)
{
    co_await gate;
}

// A ring on manual time whose printed lines the test reads, with printing switched off.
class BootStepTest : public ::testing::Test
{
protected:
    test::ScopedEnv env{"ORVANE_BOOT_TRACE", std::nullopt};
    test::ManualTime time;
    QStringList printed;
    BootTraceRing ring{[this](const QString &line) { printed << line; }, time, time};
};

// The earlier "binding" line shows that the dump covers the whole ring and not just the failing
// step. No timer may be left, so the limit is cancelled on failure too.
TEST_F(BootStepTest, FailingStepTracesItsTypeAndDumpsWithTheSwitchOff)
{
    ring.trace(QStringLiteral("binding"), QStringLiteral("ok"));
    test::runTask(bootStep(QStringLiteral("skin"), failsAtOnce(), kBootStepLimit, &ring));
    EXPECT_EQ(ring.lines(), (QStringList{QStringLiteral("[boot] binding ok"), QStringLiteral("[boot] skin take"),
                                         QStringLiteral("[boot] skin err StoreBroken")}));
    EXPECT_EQ(printed, (QStringList{QStringLiteral("[boot][dump] [boot] binding ok"),
                                    QStringLiteral("[boot][dump] [boot] skin take"),
                                    QStringLiteral("[boot][dump] [boot] skin err StoreBroken")}));
    EXPECT_EQ(time.activeTimers(), 0);
}

// The clock never moves here, so the limit cannot have passed. The line carries the exception's
// class name, where a passed limit reads "err timeout".
TEST_F(BootStepTest, AnOperationsOwnTimeOutIsAFailureNotTheLimit)
{
    test::runTask(bootStep(QStringLiteral("frame"), throwsOwnTimeout(), kBootStepLimit, &ring));
    EXPECT_EQ(ring.lines().last(), QStringLiteral("[boot] frame err TimeoutException"));
}

// The step starts before the clock moves, so the 1234 ms counts as its running time. A step that
// read the real clock would not give this exact number. Success prints nothing while the switch is
// off.
TEST_F(BootStepTest, CompletedStepTracesElapsedTimeOnTheInjectedClock)
{
    OneShot gate;
    test::Started<void> step(bootStep(QStringLiteral("language"), waitsFor(gate), kBootStepLimit, &ring));
    time.advance(std::chrono::milliseconds(1234));
    gate.settle();
    ASSERT_TRUE(step.waitDone());
    EXPECT_EQ(ring.lines().last(), QStringLiteral("[boot] language ok 1234ms"));
    EXPECT_TRUE(printed.isEmpty());
}

// An operation that never answers must not hold up the boot: the step gives null at its limit and
// the caller goes on in the same call that advanced the clock.
TEST_F(BootStepTest, HungStepYieldsNullAtItsLimitAndTheNextStepFollowsAtOnce)
{
    OneShot gate;
    auto finished = std::make_shared<bool>(false);
    const auto limit = std::chrono::seconds(15);
    // Everything comes in as a parameter, which the coroutine frame copies. Captures would stay in
    // the lambda object and be lost if that went before the coroutine ended.
    auto sequence = [](OneShot g, std::shared_ptr<bool> done, BootTraceRing *r,
                       std::chrono::milliseconds l) -> QCoro::Task<std::optional<int>> {
        auto value = co_await bootWithin<int>(QStringLiteral("sessions"), answersWhenOpened(g, 7, done), l, r);
        r->trace(QStringLiteral("runApp"), QStringLiteral("take"));
        co_return value;
    };
    test::Started<std::optional<int>> run(sequence(gate, finished, &ring, limit));

    // At 14,999 ms the step must still be waiting, even after the pending events have run.
    time.advance(limit - std::chrono::milliseconds(1));
    QCoreApplication::processEvents();
    EXPECT_FALSE(run.done());
    time.advance(std::chrono::milliseconds(1));
    // No turn of the event loop in between: the next line is recorded inside the limit's firing.
    EXPECT_TRUE(run.done());
    ASSERT_TRUE(run.value().has_value());
    // There are two levels of optional: the outer one says that the sequence has finished, the
    // inner null that the step ran out of time.
    EXPECT_EQ(*run.value(), std::nullopt);
    const QStringList expected{QStringLiteral("[boot] sessions take"), QStringLiteral("[boot] sessions err timeout"),
                               QStringLiteral("[boot] runApp take")};
    EXPECT_EQ(ring.lines(), expected);
    // Two lines: "sessions take" and "sessions err timeout". "runApp take" is traced after the
    // dump, and ordinary lines do not print with the switch off.
    EXPECT_EQ(printed.size(), 2); // the dump at the limit

    // The abandoned operation still finishes; nothing more is traced or printed.
    gate.settle();
    EXPECT_TRUE(test::spinUntil([&] { return *finished; }));
    EXPECT_EQ(ring.lines(), expected);
    EXPECT_EQ(printed.size(), 2);
}

// The counterpart of the hung step: the gate opens with the clock still at its start, so the value
// 42 comes through, the elapsed time is 0 ms and the limit's timer is gone.
TEST_F(BootStepTest, WithinYieldsTheValueInTime)
{
    OneShot gate;
    auto finished = std::make_shared<bool>(false);
    test::Started<std::optional<int>> run(
        bootWithin<int>(QStringLiteral("restore"), answersWhenOpened(gate, 42, finished), kBootStepLimit, &ring));
    gate.settle();
    ASSERT_TRUE(run.waitDone());
    EXPECT_EQ(*run.value(), std::optional<int>(42));
    EXPECT_EQ(ring.lines().last(), QStringLiteral("[boot] restore ok 0ms"));
    EXPECT_EQ(time.activeTimers(), 0);
}

// Any thrown type has to give a name, including one outside the std::exception family such as an
// int.
TEST(BootFailureName, NamesTheClassWithoutNamespaces)
{
    EXPECT_EQ(bootFailureName(std::make_exception_ptr(StateError(QStringLiteral("x")))), QStringLiteral("StateError"));
    EXPECT_EQ(bootFailureName(std::make_exception_ptr(std::runtime_error("x"))), QStringLiteral("runtime_error"));
    EXPECT_EQ(bootFailureName(std::make_exception_ptr(42)), QStringLiteral("int"));
}

} // namespace
} // namespace orvane
