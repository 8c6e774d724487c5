/*
 * Checks that callers of SingleFlight with the same key share one running task and its outcome.
 * FlightWork supplies the task and counts how often it really starts, while its gate lets the test
 * hold a flight open as more callers join. A key is free again once its flight ends, by result or
 * by failure, or as soon as forget() is called.
 */
#include "core/async/one_shot.h"
#include "core/async/single_flight.h"
#include "run_task.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace orvane {
namespace {

// One flight's work: counts its starts and finishes when the test settles its gate.
struct FlightWork
{
    int starts = 0;
    OneShot gate;
    QStringList answer;

    std::function<QCoro::Task<QStringList>()> work()
    {
        // The task reads its fields through this, so the FlightWork must outlive the flight.
        // starts goes up before the gate, so it counts flights begun, not flights finished.
        return [this]() -> QCoro::Task<QStringList> {
            ++starts;
            OneShot held = gate;
            co_await held;
            QStringList copy = answer;
            co_return copy;
        };
    }
};

TEST(SingleFlight, ConcurrentCallersShareOneFlightAndEachGetsTheWholeResult)
{
    SingleFlight<QString, QStringList> flights;
    FlightWork work;
    work.answer = {QStringLiteral("a"), QStringLiteral("b")};
    test::Started<QStringList> first(flights.run(QStringLiteral("k"), work.work()));
    // The work handed in by a joining caller is not started; starts stays at 1 for three callers.
    test::Started<QStringList> second(flights.run(QStringLiteral("k"), work.work()));
    test::Started<QStringList> third(flights.run(QStringLiteral("k"), work.work()));
    EXPECT_EQ(work.starts, 1);
    EXPECT_TRUE(flights.inFlight(QStringLiteral("k")));

    work.gate.settle();
    ASSERT_TRUE(first.waitDone() && second.waitDone() && third.waitDone());
    // A shared result must not be moved out to the first caller.
    EXPECT_EQ(first.value(), work.answer);
    EXPECT_EQ(second.value(), work.answer);
    EXPECT_EQ(third.value(), work.answer);
    EXPECT_FALSE(flights.inFlight(QStringLiteral("k")));

    // A finished flight is not a cache: the next call flies again.
    FlightWork again;
    // The first gate is already settled, so a new FlightWork is used: its flight stays open and
    // its count begins at 0.
    test::Started<QStringList> fourth(flights.run(QStringLiteral("k"), again.work()));
    EXPECT_EQ(again.starts, 1);
    again.gate.settle();
    EXPECT_TRUE(fourth.waitDone());
}

TEST(SingleFlight, KeysFlyApartAndAFailureReachesEveryCallerOfItsKey)
{
    SingleFlight<QString, QStringList> flights;
    FlightWork failing;
    FlightWork other;
    test::Started<QStringList> first(flights.run(QStringLiteral("bad"), failing.work()));
    test::Started<QStringList> second(flights.run(QStringLiteral("bad"), failing.work()));
    test::Started<QStringList> elsewhere(flights.run(QStringLiteral("good"), other.work()));
    EXPECT_EQ(failing.starts, 1);
    EXPECT_EQ(other.starts, 1);

    failing.gate.settle(std::make_exception_ptr(StateError(QStringLiteral("没有网络"))));
    ASSERT_TRUE(first.waitDone() && second.waitDone());
    EXPECT_THROW(std::rethrow_exception(first.error()), StateError);
    EXPECT_THROW(std::rethrow_exception(second.error()), StateError);
    EXPECT_FALSE(flights.inFlight(QStringLiteral("bad")));
    // The failure stays with its key: the flight for "good" is still waiting at its own gate.
    EXPECT_FALSE(elsewhere.done());
    other.gate.settle();
    EXPECT_TRUE(elsewhere.waitDone());
}

TEST(SingleFlight, AStaleFlightDoesNotClearTheNewerOne)
{
    SingleFlight<int, QStringList> flights;
    FlightWork stale;
    stale.answer = {QStringLiteral("old")};
    FlightWork fresh;
    fresh.answer = {QStringLiteral("new")};
    test::Started<QStringList> old(flights.run(7, stale.work()));
    // This frees key 7 while the old flight is still waiting, so the next run starts a second
    // flight under the same key.
    flights.forget(7);
    test::Started<QStringList> current(flights.run(7, fresh.work()));

    stale.gate.settle();
    ASSERT_TRUE(old.waitDone());
    EXPECT_EQ(old.value(), stale.answer);
    EXPECT_TRUE(flights.inFlight(7));
    // If the old flight had cleared the slot on ending, this call would start fresh again and
    // starts would be 2.
    test::Started<QStringList> joiner(flights.run(7, fresh.work()));
    EXPECT_EQ(fresh.starts, 1) << "a newer flight was dropped by the stale one";

    fresh.gate.settle();
    ASSERT_TRUE(current.waitDone() && joiner.waitDone());
    EXPECT_EQ(joiner.value(), fresh.answer);
}

TEST(SingleFlight, AFlightThatEndsAtOnceLeavesNoSlotBehind)
{
    SingleFlight<int, int> flights;
    int starts = 0;
    // This work never suspends, so its flight can end while run() is still setting it up. A slot
    // left behind would keep key 1 in flight, and the second run could not start the work again
    // and return 2.
    auto work = [&starts]() -> QCoro::Task<int> { co_return ++starts; };
    EXPECT_EQ(test::runTask(flights.run(1, work)), 1);
    EXPECT_FALSE(flights.inFlight(1));
    EXPECT_EQ(test::runTask(flights.run(1, work)), 2);
}

TEST(SingleFlight, AFlightOutlivesItsOwner)
{
    auto flights = std::make_unique<SingleFlight<int, void>>();
    OneShot gate;
    bool ran = false;
    // The coroutine reaches ran through the lambda's captures after the wait, so the callable has
    // to stay alive until the flight ends, even though flights is destroyed first.
    test::Started<void> call(flights->run(1, [gate, &ran]() -> QCoro::Task<void> {
        OneShot held = gate;
        co_await held;
        ran = true;
    }));
    flights.reset();
    gate.settle();
    ASSERT_TRUE(call.waitDone());
    EXPECT_TRUE(ran);
    EXPECT_FALSE(call.error());
}

} // namespace
} // namespace orvane
