/*
 * Checks a one-shot watch of twenty seconds on a hand-driven clock. Arming starts the limit;
 * reaching it records one trace line, dumps the ring and calls back, while closing first silences
 * it for good.
 */
#include "desktop/boot/boot_canvas_watch.h"
#include "desktop/boot/boot_trace.h"
#include "manual_time.h"
#include "scoped_env.h"

#include <gtest/gtest.h>
#include <memory>

namespace orvane {
namespace {

// The clock and ring are declared before the watch because its constructor takes them. The switch
// variable is unset, so whatever reaches `printed` comes from a dump.
class BootCanvasWatchTest : public ::testing::Test
{
protected:
    test::ScopedEnv env{"ORVANE_BOOT_TRACE", std::nullopt};
    test::ManualTime time;
    QStringList printed;
    BootTraceRing ring{[this](const QString &line) { printed << line; }, time, time};
    int expired = 0;
    BootCanvasWatch watch{[this] { ++expired; }, time, ring};
};

// At 19,999 ms nothing has happened; one more millisecond makes 20,000 and fires. Arming again
// must leave no timer behind.
TEST_F(BootCanvasWatchTest, FiresOnceOnlyPastTwentySeconds)
{
    watch.arm();
    time.advance(std::chrono::milliseconds(19'999));
    EXPECT_EQ(expired, 0);
    time.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(expired, 1);
    EXPECT_TRUE(watch.closed());
    EXPECT_EQ(ring.lines(), QStringList{QStringLiteral("[boot] canvas-fallback ok")});
    EXPECT_EQ(printed, QStringList{QStringLiteral("[boot][dump] [boot] canvas-fallback ok")});

    watch.arm(); // a fired watch stays closed
    time.advance(std::chrono::seconds(60));
    EXPECT_EQ(expired, 1);
    EXPECT_EQ(time.activeTimers(), 0);
}

// 10 s + 10 s reaches the first limit. Had the second call restarted it, 10 s would remain and the
// count would still be 0.
TEST_F(BootCanvasWatchTest, ArmingTwiceKeepsTheFirstLimit)
{
    watch.arm();
    time.advance(std::chrono::seconds(10));
    watch.arm();
    time.advance(std::chrono::seconds(10));
    EXPECT_EQ(expired, 1);
}

TEST_F(BootCanvasWatchTest, ClosedWatchNeverFires)
{
    watch.arm();
    time.advance(std::chrono::seconds(19));
    watch.close();
    time.advance(std::chrono::seconds(60));
    watch.arm();
    time.advance(std::chrono::seconds(60));
    EXPECT_EQ(expired, 0);
    EXPECT_TRUE(ring.lines().isEmpty());
    EXPECT_TRUE(printed.isEmpty());
}

// The callback destroys the watch while its own expiry is still running, so the watch must not
// touch its members once it has called back.
TEST_F(BootCanvasWatchTest, ExpiryMayDestroyTheWatch)
{
    std::unique_ptr<BootCanvasWatch> owned;
    owned = std::make_unique<BootCanvasWatch>([&] { owned.reset(); }, time, ring);
    owned->arm();
    time.advance(std::chrono::seconds(20));
    EXPECT_EQ(owned, nullptr);
}

} // namespace
} // namespace orvane
