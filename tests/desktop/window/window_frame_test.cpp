/*
 * Covers how a window frame is kept between runs: its text form, its storage and its placement on
 * the screens. Encoding and decoding both raise a frame to the minimum of 1024 by 620. The store
 * puts that text under a key per window and keeps overlapping saves in order, which a storage with
 * hand-released writes makes visible. The fitting function then moves a frame to where the present
 * screens can show it.
 */
#include "core/async/one_shot.h"
#include "desktop/window/dsk_frame_store.h"
#include "desktop/window/dsk_frame_text.h"
#include "desktop/window/dsk_screen_fit.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <gtest/gtest.h>
#include <deque>

namespace orvane {
namespace {

TEST(DskFrameTextTest, DecodesFourFiniteNumbersRaisedToTheMinimum)
{
    struct Case
    {
        const char *text;
        std::optional<DskWindowFrame> expected;
    };
    // Blanks around a number are accepted, but there must be exactly four numbers and each must be
    // finite: nan and inf are refused although they name floating-point values. A small size is
    // not an error, so 900 by 500 becomes 1024 by 620.
    const Case cases[] = {
        {"100.0,80.0,900.0,500.0", DskWindowFrame{100, 80, 1024, 620}},
        {"100,80,1280,800", DskWindowFrame{100, 80, 1280, 800}},
        {" -12.5 , 3 ,1500.25, 900 ", DskWindowFrame{-12.5, 3, 1500.25, 900}},
        {"", std::nullopt},
        {"100,80,1280", std::nullopt},
        {"100,80,1280,800,1", std::nullopt},
        {"100,eighty,1280,800", std::nullopt},
        {"100,,1280,800", std::nullopt},
        {"100,80,nan,800", std::nullopt},
        {"100,80,1280,inf", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodeDskFrame(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(DskFrameTextTest, WritesShortestDecimalsAlwaysWithAPoint)
{
    EXPECT_EQ(encodeDskFrame({0, 0, 1280.5, 800.0}), QStringLiteral("0.0,0.0,1280.5,800.0"));
    EXPECT_EQ(encodeDskFrame({-3, 0.1, 800, 500}), QStringLiteral("-3.0,0.1,1024.0,620.0"));
    // Values without a short exact decimal must still come back bit for bit. The size is above the
    // minimum, so raising it cannot disturb the comparison.
    const DskWindowFrame odd{1.0 / 3, 2e-7, 1234.5678, 987654.125};
    EXPECT_EQ(decodeDskFrame(encodeDskFrame(odd)), odd);
}

// A storage whose writes land only when the test lets them, in any order it chooses.
class HeldWritesStorage final : public SecureStorage
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (!values.contains(key))
            co_return std::nullopt;
        co_return values.value(key);
    }
    QCoro::Task<void> write(QString key, QString value) override
    {
        OneShot gate;
        // The queue gets a copy of the gate, and settling that copy is what wakes this coroutine.
        held.push_back(gate);
        ++started;
        co_await gate;
        // Inserted after the wait, so values reflects the order in which writes land, not the
        // order in which they began.
        values.insert(key, value);
    }
    QCoro::Task<void> remove(QString key) override
    {
        values.remove(key);
        co_return;
    }
    QCoro::Task<QMap<QString, QString>> readAll() override { co_return values; }

    // Lets the newest held write land first, as a slow disk might.
    bool releaseNewest()
    {
        if (held.empty())
            return false;
        OneShot gate = held.back();
        // Taken off the queue before it settles, so a write that begins in response cannot be the
        // one popped.
        held.pop_back();
        gate.settle();
        return true;
    }

    QMap<QString, QString> values;
    std::deque<OneShot> held;
    // Counts writes that began, whether or not they have landed.
    int started = 0;
};

// The first save reaches the storage and is held there. The second and third wait behind it, and
// the third replaces the second, so just the frames at 10 and 30 are written.
TEST(DskSecureFrameStoreTest, TheNewestFrameLandsLastWhateverOrderTheDiskFinishes)
{
    HeldWritesStorage storage;
    DskSecureFrameStore store(storage);
    test::Started<void> first(store.save(QStringLiteral("main"), {10, 10, 1100, 700}));
    test::Started<void> second(store.save(QStringLiteral("main"), {20, 20, 1200, 700}));
    test::Started<void> third(store.save(QStringLiteral("main"), {30, 30, 1300, 700}));
    while (!(first.done() && second.done() && third.done())) {
        // False means nothing is held just now, so the event loop runs until the next write begins
        // or the last save is done.
        if (!storage.releaseNewest()) {
            ASSERT_TRUE(test::spinUntil([&] { return !storage.held.empty() || third.done(); }));
        }
    }
    EXPECT_EQ(storage.values.value(DskSecureFrameStore::keyFor(QStringLiteral("main"))),
              QStringLiteral("30.0,30.0,1300.0,700.0"));
    EXPECT_EQ(storage.started, 2); // the save overtaken while it waited was skipped
}

TEST(DskSecureFrameStoreTest, StorageFailuresReadAsNoneAndWritesAreDropped)
{
    // Three numbers instead of four: a stored text that does not decode reads as no frame, like a
    // failing read.
    MemorySecureStorage storage({{QStringLiteral("dsk.window.frame.main"), QStringLiteral("1,2,3")}});
    DskSecureFrameStore store(storage);
    EXPECT_FALSE(test::runTask(store.read(QStringLiteral("main"))));
    storage.setFailWrites(true);
    EXPECT_NO_THROW(test::runTask(store.save(QStringLiteral("main"), {})));
    storage.setFailReads(true);
    EXPECT_FALSE(test::runTask(store.read(QStringLiteral("main"))));
}

TEST(DskScreenFitTest, AFrameOffEveryScreenMovesOntoTheNearestOneAndFitsItsSize)
{
    const QList<QRectF> screens{QRectF(0, 0, 1920, 1080), QRectF(1920, 0, 1280, 1024)};
    struct Case
    {
        const char *name;
        DskWindowFrame frame;
        DskWindowFrame expected;
    };
    // A frame is left alone while enough of it shows: at x -900 with width 1024, 124 pixels remain
    // on the first screen. Otherwise it moves just far enough to fit. Far right gives x = 1920 +
    // 1280 - 1024 = 2176, and below everything gives y = 1080 - 620 = 460. A size larger than the
    // screen is cut to it first, so 1400 high becomes 1024 at y 0.
    const Case cases[] = {
        {"inside the first", {100, 80, 1280, 800}, {100, 80, 1280, 800}},
        {"across both", {1500, 100, 1024, 620}, {1500, 100, 1024, 620}},
        {"caption partly off the left edge", {-900, 50, 1024, 620}, {-900, 50, 1024, 620}},
        {"far right of the second", {5000, 200, 1024, 620}, {2176, 200, 1024, 620}},
        {"below everything", {300, 3000, 1024, 620}, {300, 460, 1024, 620}},
        {"caption above the top", {200, -40, 1024, 620}, {200, 0, 1024, 620}},
        {"taller than its screen", {5000, 5000, 1024, 1400}, {2176, 0, 1024, 1024}},
        {"larger than the screen it shows on", {100, 80, 2560, 1440}, {0, 0, 1920, 1080}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dskFitFrameToScreens(c.frame, screens), c.expected) << c.name;
    // With no screens known there is nothing to fit to, so even a far-off frame comes back
    // unchanged.
    const DskWindowFrame anywhere{-7000, -7000, 1024, 620};
    EXPECT_EQ(dskFitFrameToScreens(anywhere, {}), anywhere);
    // A screen smaller than the window's minimum still gets the minimum.
    EXPECT_EQ(dskFitFrameToScreens({0, 0, 1600, 900}, {QRectF(0, 0, 800, 600)}), (DskWindowFrame{0, 0, 1024, 620}));
}

} // namespace
} // namespace orvane
