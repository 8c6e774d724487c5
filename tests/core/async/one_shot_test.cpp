/*
 * Checks the one-time waits: OneShot itself, the WaitScope that ends its open waits, signalOnce()
 * and drainPostedWork(). Small coroutines wait and then append a name to a log, so the log shows
 * who resumed and in what order, while Started keeps how each coroutine ended. Checks made right
 * after settle(), before the event loop has run, tell a resume inside the call from one handed to
 * the loop.
 */
#include "core/async/drain_posted_work.h"
#include "core/async/one_shot.h"
#include "core/async/signal_once.h"
#include "core/async/wait_scope.h"
#include "run_task.h"

#include <QObject>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace orvane {
namespace {

QCoro::Task<void> oneShotWaitLoud(OneShot shot, QStringList *log, QString name)
{
    // Awaiting the shot itself throws its failure here, so the name is logged only after a
    // success.
    co_await shot;
    log->append(name);
}

QCoro::Task<void> oneShotWaitQuiet(OneShot shot, QStringList *log, QString name)
{
    // wait() does not throw a settled failure; the waiter reads it from error() instead. An
    // abandoned shot still throws here, so nothing is logged then.
    co_await shot.wait();
    log->append(name + (shot.error() ? QStringLiteral(":failed") : QString()));
}

TEST(OneShot, ResumesEveryWaiterInOrderFromTheLoopNotInsideSettle)
{
    OneShot shot;
    QStringList log;
    test::Started<void> first(oneShotWaitLoud(shot, &log, QStringLiteral("first")));
    test::Started<void> second(oneShotWaitQuiet(shot, &log, QStringLiteral("second")));
    test::Started<void> third(oneShotWaitLoud(shot, &log, QStringLiteral("third")));

    shot.settle();
    EXPECT_TRUE(log.isEmpty()) << "resumed inside settle()";
    // A waiter that arrives before the queued turn waits for it as well, and comes last.
    test::Started<void> late(oneShotWaitLoud(shot, &log, QStringLiteral("late")));
    EXPECT_TRUE(log.isEmpty());

    // late resumes last, so waiting for it alone is enough for the other three to have logged.
    ASSERT_TRUE(late.waitDone());
    EXPECT_EQ(log, (QStringList{"first", "second", "third", "late"}));
    // Once that turn has run, a new waiter goes on at once.
    test::Started<void> after(oneShotWaitLoud(shot, &log, QStringLiteral("after")));
    EXPECT_TRUE(after.done());
}

TEST(OneShot, AnInlineOneResumesItsWaitersInsideSettle)
{
    OneShot shot(OneShot::Resume::Inline);
    QStringList log;
    test::Started<void> first(oneShotWaitLoud(shot, &log, QStringLiteral("first")));
    test::Started<void> second(oneShotWaitLoud(shot, &log, QStringLiteral("second")));
    shot.settle();
    // No event is processed between settle() and this check, so both names must have been logged
    // during the call.
    EXPECT_EQ(log, (QStringList{"first", "second"}));
}

TEST(OneShot, SettledWithoutWaitersStillHandsBackFromTheLoop)
{
    OneShot shot;
    QStringList log;
    shot.settle(); // e.g. an emitter settles before its caller starts waiting
    test::Started<void> waiter(oneShotWaitLoud(shot, &log, QStringLiteral("w")));
    // The shot is settled but its queued turn has not run, so the waiter suspends instead of going
    // on in its caller's stack.
    EXPECT_FALSE(waiter.done());
    EXPECT_TRUE(waiter.waitDone());
}

TEST(OneShot, AFailureReachesLoudWaitersAndQuietOnesReadIt)
{
    OneShot shot;
    QStringList log;
    test::Started<void> loud(oneShotWaitLoud(shot, &log, QStringLiteral("loud")));
    test::Started<void> quiet(oneShotWaitQuiet(shot, &log, QStringLiteral("quiet")));
    shot.settle(std::make_exception_ptr(StateError(QStringLiteral("坏了"))));
    shot.settle(); // a second outcome is ignored
    ASSERT_TRUE(loud.waitDone() && quiet.waitDone());
    EXPECT_THROW(std::rethrow_exception(loud.error()), StateError);
    // The quiet waiter ends normally although the shot failed; the loud one threw before its
    // append, so the log holds a single entry.
    EXPECT_FALSE(quiet.error());
    EXPECT_EQ(log, QStringList{"quiet:failed"});
}

TEST(OneShot, AbandonEndsEveryWaitAtOnceEvenAQueuedOne)
{
    OneShot shot;
    QStringList log;
    test::Started<void> quiet(oneShotWaitQuiet(shot, &log, QStringLiteral("quiet")));
    shot.settle(); // the resume is queued...
    shot.abandon(); // ...but the owner dies before that turn: nobody may go on into it
    // The loop has not run since settle(), so it is abandon() itself that ends the wait, and it
    // replaces the earlier success.
    EXPECT_TRUE(quiet.done());
    EXPECT_THROW(std::rethrow_exception(quiet.error()), AbandonedError);
    EXPECT_TRUE(log.isEmpty());

    // An abandoned shot stays ended: a waiter that comes later fails at once instead of suspending
    // for good.
    test::Started<void> later(oneShotWaitQuiet(shot, &log, QStringLiteral("later")));
    EXPECT_TRUE(later.done());
    EXPECT_THROW(std::rethrow_exception(later.error()), AbandonedError);
}

// Counts the frames of waits that are still alive.
struct FrameProbe
{
    explicit FrameProbe(int *alive) : alive_(alive) { ++*alive_; }
    ~FrameProbe() { --*alive_; }
    int *alive_;
};

QCoro::Task<void> oneShotHangs(WaitScope *scope, int *alive)
{
    // The probe lives in the coroutine frame, so alive drops when the wait is unwound, not when
    // the test lets go of its handle.
    FrameProbe probe(alive);
    OneShot never = scope->open();
    co_await never;
}

TEST(WaitScope, ClosingEndsTheWaitsItOpenedAndFreesTheirFrames)
{
    int alive = 0;
    auto scope = std::make_unique<WaitScope>();
    test::Started<void> first(oneShotHangs(scope.get(), &alive));
    test::Started<void> second(oneShotHangs(scope.get(), &alive));
    EXPECT_EQ(alive, 2);

    scope.reset();
    // Destroying the scope throws into both waits before reset() returns, so the count is back
    // from 2 to 0 without a loop turn.
    EXPECT_EQ(alive, 0);
    ASSERT_TRUE(first.done() && second.done());
    EXPECT_THROW(std::rethrow_exception(first.error()), AbandonedError);

    WaitScope closed;
    closed.close();
    test::Started<void> third(oneShotHangs(&closed, &alive));
    EXPECT_TRUE(third.done()) << "a closed scope opens only ended waits";
}

TEST(WaitScope, ForgettingFinishedWaitsKeepsTheOpenOnes)
{
    WaitScope scope;
    QStringList log;
    OneShot open = scope.open();
    test::Started<void> waiter(oneShotWaitLoud(open, &log, QStringLiteral("w")));
    // A hundred short-lived shots pass through the scope after the open one. Dropping their
    // records must not drop the open one's, or close() would leave its waiter suspended.
    for (int i = 0; i < 100; ++i)
        scope.open().settle(); // finished and dropped: the scope forgets them on the way
    scope.close();
    EXPECT_TRUE(waiter.done());
    EXPECT_THROW(std::rethrow_exception(waiter.error()), AbandonedError);
}

QCoro::Task<void> oneShotAfterSignal(QObject *sender, QObject *context, bool *emitting, QStringList *log)
{
    co_await signalOnce(sender, &QObject::objectNameChanged, context);
    // The flag is read at the moment of resuming, so the log tells whether the emitter was still
    // on the stack.
    log->append(*emitting ? QStringLiteral("inside") : QStringLiteral("after"));
}

TEST(SignalOnce, ResumesAfterTheEmitterReturnedAndOnlyOnce)
{
    QObject sender;
    QObject context;
    bool emitting = false;
    QStringList log;
    test::Started<void> waiter(oneShotAfterSignal(&sender, &context, &emitting, &log));
    emitting = true;
    sender.setObjectName(QStringLiteral("one"));
    // This second emission comes before the waiter has resumed; it must not add another log entry.
    sender.setObjectName(QStringLiteral("two"));
    emitting = false;
    ASSERT_TRUE(waiter.waitDone());
    EXPECT_EQ(log, QStringList{"after"});
    EXPECT_FALSE(waiter.error());
    // disconnect() returns false when it finds nothing to remove, which shows that the wait took
    // its connection down itself.
    EXPECT_FALSE(QObject::disconnect(&sender, &QObject::objectNameChanged, &context, nullptr))
        << "the connection outlived the wait";
}

TEST(SignalOnce, FailsWhenTheSenderOrTheContextDiesFirst)
{
    for (const bool senderDies : {true, false}) {
        auto sender = std::make_unique<QObject>();
        auto context = std::make_unique<QObject>();
        bool emitting = false;
        QStringList log;
        test::Started<void> waiter(oneShotAfterSignal(sender.get(), context.get(), &emitting, &log));
        // With either end gone the signal can no longer resume the wait, so it has to fail rather
        // than hang.
        if (senderDies)
            sender.reset();
        else
            context.reset();
        ASSERT_TRUE(waiter.waitDone()) << senderDies;
        EXPECT_THROW(std::rethrow_exception(waiter.error()), AbandonedError) << senderDies;
        EXPECT_TRUE(log.isEmpty());
    }
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

// The program's end: the event loop has stopped, a closing window settles a wait (and that
// waiter starts another); draining runs both to their end instead of leaving them suspended.
TEST(DrainPostedWork, RunsWaitsSettledAfterTheLoopStoppedToTheirEnd)
{
    OneShot first;
    OneShot second;
    QStringList log;
    test::Started<void> waiter(oneShotWaitLoud(first, &log, QStringLiteral("first")));
    // The temporary lambda dies with this statement while its coroutine lives on. It captures
    // nothing and takes the shots by value, so the frame owns what it needs after the first wait.
    test::Started<void> chained(
        [](OneShot a, OneShot b, QStringList *out) -> QCoro::Task<void> {
            co_await a;
            // This settles b while the drain is under way and so posts new work. A drain that ran
            // just the events queued at its start would leave the coroutine at its second wait,
            // and "chain" would be missing.
            b.settle();
            co_await b;
            out->append(QStringLiteral("chain"));
        }(first, second, &log));
    first.settle();
    EXPECT_TRUE(log.isEmpty());
    drainPostedWork();
    EXPECT_EQ(log, (QStringList{QStringLiteral("first"), QStringLiteral("chain")}));
}

} // namespace
} // namespace orvane
