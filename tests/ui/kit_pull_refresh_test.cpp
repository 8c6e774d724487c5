/*
 * Checks pull to refresh in three layers: the state machine fed with bare distances, the indicator
 * geometry computed from that state, and the widget under a simulated drag. The fixture installs
 * its own animation driver and gives the scroller made-up timestamps, so movement happens only
 * when a test steps it. The refresh is a coroutine waiting on a one-shot, which keeps the
 * refreshing phase open until the test settles it.
 */
#include "ui/kit/ovix_pull_refresh.h"
#include "ui/kit/pull_refresh_state.h"
#include "ui/theme/ovix_theme.h"

#include "run_task.h"
#include "shot.h"

#include <QAbstractAnimation>
#include <QAnimationDriver>
#include <QCoreApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

#include "core/async/one_shot.h"

namespace orvane::test {
namespace {

using Phase = PullRefreshState::Phase;
constexpr double kArm = PullRefreshState::kArmDistance;

// One step of a gesture as the state machine sees it.
struct PullStep
{
    enum Kind { pull, release, finish } kind;
    // The whole pull so far, not an increment, and used by pull steps alone. That is why a smaller
    // value after a larger one means pulling back.
    double distance = 0;
};

TEST(PullRefreshState, OnePullPastTheDistanceRefreshesOnceOnRelease)
{
    // What counts is the distance at the moment of release: kArm - 1 does nothing, kArm refreshes
    // once. While refreshing, further pulls and releases are ignored until finish(). A finish
    // without a refresh changes nothing, and negative or NaN distances do not arm.
    const struct
    {
        const char *name;
        std::vector<PullStep> steps;
        int refreshes;
        Phase end;
    } cases[] = {
        {"a short pull", {{PullStep::pull, 20}, {PullStep::pull, kArm - 1}, {PullStep::release}}, 0, Phase::idle},
        {"past the distance", {{PullStep::pull, 20}, {PullStep::pull, kArm}, {PullStep::release}}, 1, Phase::refreshing},
        {"far past it, wobbling",
         {{PullStep::pull, kArm + 10}, {PullStep::pull, kArm * 3}, {PullStep::pull, kArm + 1}, {PullStep::release}},
         1,
         Phase::refreshing},
        {"pulled back before letting go",
         {{PullStep::pull, kArm + 10}, {PullStep::pull, kArm - 10}, {PullStep::release}},
         0,
         Phase::idle},
        {"back at the top", {{PullStep::pull, kArm + 10}, {PullStep::pull, 0}, {PullStep::release}}, 0, Phase::idle},
        {"released twice", {{PullStep::pull, kArm}, {PullStep::release}, {PullStep::release}}, 1, Phase::refreshing},
        {"a second pull while refreshing",
         {{PullStep::pull, kArm}, {PullStep::release}, {PullStep::pull, kArm * 2}, {PullStep::release}},
         1,
         Phase::refreshing},
        {"a pull after the refresh ended",
         {{PullStep::pull, kArm}, {PullStep::release}, {PullStep::finish}, {PullStep::pull, kArm}, {PullStep::release}},
         2,
         Phase::refreshing},
        {"a finish without a refresh", {{PullStep::pull, kArm}, {PullStep::finish}}, 0, Phase::armed},
        {"nonsense distances", {{PullStep::pull, -50}, {PullStep::pull, std::nan("")}, {PullStep::release}}, 0,
         Phase::idle},
    };
    for (const auto &c : cases) {
        int refreshes = 0;
        PullRefreshState state([&refreshes] { ++refreshes; });
        for (const PullStep &step : c.steps) {
            if (step.kind == PullStep::pull)
                state.pull(step.distance);
            else if (step.kind == PullStep::release)
                state.release();
            else
                state.finish();
        }
        EXPECT_EQ(refreshes, c.refreshes) << c.name;
        EXPECT_EQ(state.phase(), c.end) << c.name;
    }
}

TEST(PullRefreshState, TheIndicatorFollowsThePullAndRestsWhileRefreshing)
{
    PullRefreshState state([] {});
    using G = PullIndicatorGeometry;
    // The arguments are the width of the area, the state, the stroke width and the progress of the
    // spin. An idle state shows nothing.
    EXPECT_FALSE(pullIndicatorGeometry(300, state, 2.5, 0).visible);

    state.pull(kArm / 2);
    // Half the arm distance puts the disc halfway between -kSide, just out of sight above the
    // edge, and kRestTop. The arc has half of its full 270 degrees, and the negative sign means
    // clockwise in Qt.
    const G half = pullIndicatorGeometry(300, state, 2.5, 0);
    EXPECT_TRUE(half.visible);
    EXPECT_DOUBLE_EQ(half.disc.left(), (300 - G::kSide) / 2);
    EXPECT_DOUBLE_EQ(half.disc.top(), -G::kSide + 0.5 * (G::kSide + G::kRestTop));
    EXPECT_DOUBLE_EQ(half.sweep, -135);

    // Pulling beyond the arm distance is clamped: at four times the distance neither the position
    // nor the arc goes further than at one.
    state.pull(kArm * 4);
    const G armed = pullIndicatorGeometry(300, state, 2.5, 0);
    EXPECT_DOUBLE_EQ(armed.disc.top(), G::kRestTop) << "it stops where it rests";
    EXPECT_DOUBLE_EQ(armed.sweep, -270);

    state.release();
    const G spinning = pullIndicatorGeometry(300, state, 2.5, 0.25);
    EXPECT_DOUBLE_EQ(spinning.disc.top(), G::kRestTop);
    EXPECT_DOUBLE_EQ(spinning.startAngle, 0);
    EXPECT_DOUBLE_EQ(spinning.stroke, 2.5);
    EXPECT_EQ(spinning.ring, spinning.disc.adjusted(G::kRingInset, G::kRingInset, -G::kRingInset, -G::kRingInset));

    state.finish();
    EXPECT_FALSE(pullIndicatorGeometry(300, state, 2.5, 0).visible);
}

// Moves the program's animations (the scroller's own ticks among them) only when told.
class SteppedAnimations final : public QAnimationDriver
{
public:
    // Takes over from Qt's default driver for the life of this object; uninstalling hands the
    // animations back, so later tests run as usual.
    SteppedAnimations() { install(); }
    ~SteppedAnimations() override { uninstall(); }
    // Animations start from the loop's next turn: the turn is taken first.
    void step(int millis = 16)
    {
        QCoreApplication::processEvents();
        // The clock moves first, because advance() makes the animations read it through elapsed().
        elapsed_ += millis;
        advance();
    }
    qint64 elapsed() const override { return elapsed_; }

private:
    qint64 elapsed_ = 0;
};

class PullRefreshArea : public ::testing::Test
{
protected:
    PullRefreshArea()
    {
        // Three rows are far shorter than the 480 pixel area, so the list itself has nothing to
        // scroll.
        for (int i = 0; i < 3; ++i)
            list->addItem(QStringLiteral("会话 %1").arg(i));
        area.resize(320, 480);
        area.show();
    }

    // A drag from near the top straight down by `by` pixels, then the pointer lets go.
    void drag(double by)
    {
        QScroller *scroller = area.physics()->scroller();
        const QPointF from(160, 40);
        scroller->handleInput(QScroller::InputPress, from, now_);
        // Twelve moves at 16 ms: a drag of 400 goes down about 33 pixels a move and ends exactly
        // on 400.
        const int steps = 12;
        for (int i = 1; i <= steps; ++i) {
            // The scroller works out speed from these timestamps, so they advance by the same 16
            // ms as the animation clock.
            now_ += 16;
            scroller->handleInput(QScroller::InputMove, from + QPointF(0, by * i / steps), now_);
            animations.step();
            // Sampled after each move, since the peak of the pull has to be read while the pointer
            // is still down.
            pulls.push_back(area.state().distance());
        }
        now_ += 16;
        scroller->handleInput(QScroller::InputRelease, from + QPointF(0, by), now_);
        // Sixty steps are 960 ms of animation time, in which the scroller can settle after the
        // release.
        for (int i = 0; i < 60; ++i)
            animations.step();
    }

    // Members are built in this order and destroyed in reverse. The driver is therefore installed
    // before the area exists and outlives it, and the one-shot is there before the area's callback
    // can use it.
    SteppedAnimations animations;
    QListWidget *list = new QListWidget;
    int refreshes = 0;
    OneShot refreshed;
    OvixPullRefresh area{QStringLiteral("inboxPullRefresh"), list, 2.5,
                         [this]() -> QCoro::Task<void> {
                             ++refreshes;
                             return waitFor(refreshed);
                         },
                         ovixSnowTheme().colours()};
    std::vector<double> pulls;

private:
    // The one-shot is taken by value, so the coroutine frame holds its own copy while suspended.
    // The tests rely on settle() on the fixture's object reaching that copy.
    static QCoro::Task<void> waitFor(OneShot shot) { co_await shot.wait(); }
    // Carries on from one drag to the next, so a second drag never has earlier timestamps than the
    // first.
    qint64 now_ = 1000;
};

TEST_F(PullRefreshArea, ADragDownAShortListRefreshesItOnceWithoutMovingIt)
{
    ASSERT_EQ(list->verticalScrollBar()->maximum(), 0) << "the content is shorter than the view";
    // Noted before the drag, so that an overscroll which shifts the viewport would be noticed.
    const QPoint listAt = list->viewport()->pos();
    drag(400);
    ASSERT_FALSE(pulls.empty());
    EXPECT_GE(*std::max_element(pulls.begin(), pulls.end()), PullRefreshState::kArmDistance);
    EXPECT_EQ(list->viewport()->pos(), listAt) << "no bounce: the list stays where it is";
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(area.state().refreshing());
    QWidget *spinner = area.findChild<QWidget *>(QStringLiteral("inboxPullRefreshIndicator"));
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_DOUBLE_EQ(area.indicatorGeometry().stroke, 2.5);
    EXPECT_EQ(spinner->geometry(), area.indicatorGeometry().disc.toAlignedRect());
    EXPECT_TRUE(shotShowsContent(area, QStringLiteral("pull_refresh_spinning.png")));

    drag(400);
    EXPECT_EQ(refreshes, 1) << "a pull while the refresh runs does nothing";

    refreshed.settle();
    // The coroutine may need some turns of the event loop to resume after settle(), so the phase
    // is waited for and not read at once.
    ASSERT_TRUE(spinUntil([&] { return !area.state().refreshing(); }));
    EXPECT_FALSE(spinner->isVisible());
    drag(400);
    // The one-shot is settled by now and no longer holds a refresh open, so the count is checked
    // here and not the phase.
    EXPECT_EQ(refreshes, 2);
}

TEST_F(PullRefreshArea, AShortDragDoesNotRefresh)
{
    drag(60);
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(area.state().phase(), Phase::idle);
}

} // namespace
} // namespace orvane::test
