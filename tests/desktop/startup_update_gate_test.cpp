#include "core/async/sleep.h"
#include "core/transport/errors.h"
#include "desktop/boot/startup_update_gate.h"
#include "manual_time.h"
#include "run_task.h"
#include "update/startup_update_source.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace orvane {
namespace {

// A check that takes `duration` on the manual timers and then learns a required update.
class SlowSource final : public StartupUpdateSource
{
public:
    SlowSource(test::ManualTime &time, std::chrono::milliseconds duration) : time_(time), duration_(duration) {}

    // Hands the coroutine the clock, the duration and a shared pointer, and not the source itself.
    // Coroutine parameters live in its frame, so a check still sleeping can finish after the
    // source is destroyed. The clock is only pointed to and must outlive the check.
    QCoro::Task<void> runSilentCheckOnce() override { return check(&time_, duration_, state_); }
    UpdateUrgency urgency() const override { return state_->urgency; }

    struct State
    {
        // Starts as Optional, so a reader can tell the state before the check from the Required
        // that the check finds.
        UpdateUrgency urgency = UpdateUrgency::Optional;
        bool finished = false;
    };
    std::shared_ptr<State> state() const { return state_; }

private:
    // Owns its state: it outlives the gate's wait.
    static QCoro::Task<void> check(test::ManualTime *time, std::chrono::milliseconds duration,
                                   std::shared_ptr<State> state)
    {
        co_await sleepFor(*time, duration);
        state->urgency = UpdateUrgency::Required;
        state->finished = true;
    }

    test::ManualTime &time_;
    std::chrono::milliseconds duration_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class FailingSource final : public StartupUpdateSource
{
public:
    QCoro::Task<void> runSilentCheckOnce() override
    {
        // Because of the co_return below, this function is a coroutine even though that line is
        // not reached. The exception therefore travels in the task and appears where the task is
        // awaited.
        throw StateError(QStringLiteral("manifest unreadable"));
        co_return;
    }
    UpdateUrgency urgency() const override { return UpdateUrgency::None; }
};

TEST(StartupUpdateGate, SlowCheckLetsTheHomeGoOnAtFourSecondsWithTheUrgencyKnownThen)
{
    test::ManualTime time;
    SlowSource source(time, std::chrono::seconds(10));
    test::Started<void> gate(awaitStartupUpdate(&source, &time));
    // One millisecond short of the limit. Events run before the check so that a gate ending too
    // early would be noticed.
    time.advance(std::chrono::milliseconds(3999));
    QCoreApplication::processEvents();
    EXPECT_FALSE(gate.done());
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(gate.waitDone());
    // The check needs ten seconds and only four have passed, so the starting value still stands.
    EXPECT_EQ(source.urgency(), UpdateUrgency::Optional);

    // The check goes on in the background and its finding is there for later readers.
    time.advance(std::chrono::seconds(6));
    // Four and six seconds make up the ten that the check needs.
    EXPECT_TRUE(test::spinUntil([&] { return source.state()->finished; }));
    EXPECT_EQ(source.urgency(), UpdateUrgency::Required);
}

TEST(StartupUpdateGate, QuickCheckYieldsItsFinding)
{
    test::ManualTime time;
    SlowSource source(time, std::chrono::seconds(1));
    test::Started<void> gate(awaitStartupUpdate(&source, &time));
    // The check ends well inside the four seconds, so the gate must end with it and not sit out
    // the limit.
    time.advance(std::chrono::seconds(1));
    ASSERT_TRUE(gate.waitDone());
    EXPECT_EQ(source.urgency(), UpdateUrgency::Required);
}

// The home may go (with the program's update controller) while its check is out: the gate's
// end then touches nothing of the source.
TEST(StartupUpdateGate, ASourceGoneBeforeTheCheckEndsIsNotTouched)
{
    test::ManualTime time;
    auto source = std::make_unique<SlowSource>(time, std::chrono::seconds(1));
    test::Started<void> gate(awaitStartupUpdate(source.get(), &time));
    // The gate was given a bare pointer and is still waiting here, so it must not read the source
    // once it wakes.
    source.reset();
    time.advance(std::chrono::seconds(1));
    EXPECT_TRUE(gate.waitDone());
}

TEST(StartupUpdateGate, FailedCheckIsIgnored)
{
    test::ManualTime time;
    FailingSource source;
    // The failure of the check must not come out of the gate.
    test::runTask(awaitStartupUpdate(&source, &time));
    // The timer for the four-second limit has to be gone as well once the check has ended early.
    EXPECT_EQ(time.activeTimers(), 0);
}

TEST(StartupUpdateGate, RouteTable)
{
    struct Case
    {
        UpdateUrgency urgency;
        bool hasSession;
        const char *route;
    };
    // Required leads to "locked" with or without a session. For Optional and None the session
    // alone decides, between "signedIn" and "login".
    for (const Case c : {Case{UpdateUrgency::Required, true, "locked"}, Case{UpdateUrgency::Required, false, "locked"},
                         Case{UpdateUrgency::Optional, false, "login"}, Case{UpdateUrgency::None, false, "login"},
                         Case{UpdateUrgency::Optional, true, "signedIn"}, Case{UpdateUrgency::None, true, "signedIn"}})
        EXPECT_EQ(startupUpdateRouteName(startupUpdateRoute(c.urgency, c.hasSession)), QLatin1String(c.route))
            << int(c.urgency) << c.hasSession;
}

} // namespace
} // namespace orvane
