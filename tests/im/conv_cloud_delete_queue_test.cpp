/*
 * Runs the real queue against in-memory storage, a hand-driven clock and a scripted other side. A
 * flush takes the stored entries in order and, for each one it works on, probes the conversation,
 * deletes it in the cloud and hides it in the core, skipping steps already done or not needed. A
 * step that fails holds the queue for a back-off and leaves the entry stored. Tests seed and read
 * the storage directly, so they check what a restarted queue would find, and compare side.calls to
 * see which steps ran and in what order.
 */
#include "core/transport/core_exception.h"
#include "core/transport/errors.h"
#include "core/transport/network_link.h"
#include "im/housekeeping/conv_cloud_delete_queue.h"
#include "im/housekeeping/conv_cloud_delete_store.h"
#include "platform/memory_secure_storage.h"

#include "conv_cloud_delete_fakes.h"
#include "manual_time.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::runTask;

// The part before the first bar is matched against the signed-in account: "me" owns the first two
// ids, "other" the third.
const QString kMine = QStringLiteral("me|1|peer");
const QString kMyTeam = QStringLiteral("me|2|t9");
const QString kTheirs = QStringLiteral("other|1|peer");

class ConvCloudDeleteQueueTest : public ::testing::Test
{
protected:
    // Serves the queue as both clock and timer source, so one advance moves the back-off, the
    // expiry and the step timeouts together.
    test::ManualTime time;
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    test::FakeDeleteSide side;
    // Read through a callback whenever the queue asks, so a test can change the account under a
    // live queue; nullopt means nobody is signed in.
    std::optional<QString> account = QStringLiteral("me");
    QStringList lines;

    // A step that timed out may still be suspended at the gate and will read side when it resumes,
    // so it has to finish before the fixture's members are destroyed.
    void TearDown() override { side.openGate(); }

    // Without a store of its own, a queue gets a new one over the shared storage, so calling this
    // twice in a test acts as a restart. The callbacks hold this, so the queue must not run them
    // after the fixture is gone.
    std::shared_ptr<ConvCloudDeleteQueue> makeQueue(std::shared_ptr<ConvCloudDeleteStore> store = nullptr)
    {
        ConvCloudDeleteQueueDeps deps;
        deps.store = store ? store : createConvCloudDeleteStore(storage);
        deps.cloudDelete = [this](QString id) { return side.stepCall(QStringLiteral("cloud"), id); };
        deps.probe = [this](QString id) { return side.probeCall(id); };
        deps.coreHide = [this](QString id) { return side.stepCall(QStringLiteral("core"), id); };
        deps.signedInAccount = [this] { return account; };
        deps.clock = &time;
        deps.timers = &time;
        deps.debug = [this](const QString &line) { lines.append(line); };
        return std::make_shared<ConvCloudDeleteQueue>(std::move(deps));
    }

    // Writes past the store, so seeding does not add to the counts of a CountingCloudDeleteStore.
    void seed(const QList<PendingCloudDelete> &entries)
    {
        runTask(storage->write(convCloudDeleteQueueKey(), encodeCloudDeleteQueue(entries)));
    }
    // A missing key yields a null string, which decodes to an empty list, so a removed queue and
    // an empty one look alike here.
    QList<PendingCloudDelete> stored() const
    {
        return decodeCloudDeleteQueue(storage->values().value(convCloudDeleteQueueKey()));
    }
    QStringList storedIds() const
    {
        QStringList ids;
        for (const auto &entry : stored())
            ids.append(entry.nimId);
        return ids;
    }
};

TEST_F(ConvCloudDeleteQueueTest, EnqueueKeepsAQueuedIdAsItStandsAndIgnoresBlankIds)
{
    auto queue = makeQueue();
    const Instant first = time.nowMicros();
    runTask(queue->enqueue(kMine));
    time.advance(std::chrono::minutes(5));
    // The id is trimmed before the lookup, so it matches the queued one. The entry keeps its first
    // time and both flags, although this call comes five minutes later and passes true; a later
    // time would postpone its expiry.
    runTask(queue->enqueue(QStringLiteral("  ") + kMine + QStringLiteral(" "), true));
    runTask(queue->enqueue(QStringLiteral("   ")));
    EXPECT_EQ(stored(), (QList<PendingCloudDelete>{{kMine, first, false, false}}));
}

TEST_F(ConvCloudDeleteQueueTest, EnqueueBeyondAHundredDropsTheOldest)
{
    QList<PendingCloudDelete> full;
    // The times run from 100 microseconds to 1 microsecond before now, so p0 is the oldest and the
    // one to make room for the new id.
    for (int i = 0; i < 100; ++i)
        full.append({QStringLiteral("me|1|p%1").arg(i), time.nowMicros() - 100 + i, false, false});
    seed(full);
    runTask(makeQueue()->enqueue(kMine));
    const QStringList ids = storedIds();
    ASSERT_EQ(ids.size(), 100);
    EXPECT_EQ(ids.first(), QStringLiteral("me|1|p1"));
    EXPECT_EQ(ids.last(), kMine);
}

TEST_F(ConvCloudDeleteQueueTest, MarkCoreDoneAndForget)
{
    const Instant at = time.nowMicros();
    seed({{kMine, at, false, false}, {kMyTeam, at, true, false}, {QStringLiteral("me|1|x"), at, false, false}});
    auto counting = std::make_shared<test::CountingCloudDeleteStore>(createConvCloudDeleteStore(storage));
    auto queue = makeQueue(counting);

    runTask(queue->markCoreDone(kMine));   // cloud side still owed: kept
    runTask(queue->markCoreDone(kMyTeam)); // both sides done: removed
    EXPECT_EQ(stored(), (QList<PendingCloudDelete>{{kMine, at, false, true}, {QStringLiteral("me|1|x"), at, false, false}}));

    // Marking an id that is not queued must not write the list again.
    const int saves = counting->saves;
    runTask(queue->markCoreDone(QStringLiteral("me|1|unknown")));
    EXPECT_EQ(counting->saves, saves);

    runTask(queue->forget(QStringLiteral(" me|1|x ")));
    EXPECT_EQ(storedIds(), QStringList{kMine});
}

TEST_F(ConvCloudDeleteQueueTest, FlushWorksEntriesOffAndRemovesThem)
{
    const Instant at = time.nowMicros();
    // One entry owes both sides, one has its core side done, and one is no longer in the cloud, so
    // each takes a different path through the steps.
    seed({{kMine, at, false, false}, {kMyTeam, at, false, true}, {QStringLiteral("me|1|gone"), at, false, false}});
    // nullopt means the cloud has no such conversation: the cloud delete is skipped, but the core
    // hide is still owed.
    side.probe = [](const QString &id) {
        return id == QLatin1String("me|1|gone") ? std::nullopt
                                                 : std::optional<CloudConversationSnapshot>(CloudConversationSnapshot{});
    };
    runTask(makeQueue()->flush());
    EXPECT_EQ(side.calls, (QStringList{"probe:me|1|peer", "cloud:me|1|peer", "core:me|1|peer", // both sides
                                       "probe:me|2|t9", "cloud:me|2|t9",                      // core done before
                                       "probe:me|1|gone", "core:me|1|gone"}));                // nothing in the cloud
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_FALSE(storage->values().contains(convCloudDeleteQueueKey()));
}

TEST_F(ConvCloudDeleteQueueTest, AConversationUsedAgainSinceTheDeleteIsDropped)
{
    const Instant at = time.nowMicros();
    const QString reused = QStringLiteral("me|1|reused");
    seed({{kMine, at, false, false}, {reused, at, false, false}});
    // The snapshot's time is compared with the time the delete was queued. At at + 1 the
    // conversation has been used since, so the entry is dropped with neither a cloud delete nor a
    // core hide.
    side.probe = [at, reused](const QString &id) {
        // The same instant as the delete is no new use; a microsecond later is.
        return std::optional<CloudConversationSnapshot>(CloudConversationSnapshot{id == reused ? at + 1 : at});
    };
    runTask(makeQueue()->flush());
    EXPECT_EQ(side.calls, (QStringList{"probe:me|1|peer", "cloud:me|1|peer", "core:me|1|peer", "probe:me|1|reused"}));
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(lines.contains(QStringLiteral("drop reused nim=me|1|reused")));
}

TEST_F(ConvCloudDeleteQueueTest, HoldsBackOffFromOneMinuteTo1024AndTheBypassIgnoresThem)
{
    seed({{kMine, time.nowMicros(), false, false}});
    side.probe = [](const QString &) -> std::optional<CloudConversationSnapshot> {
        throw StateError(QStringLiteral("NIM 查询会话 失败 code=500 "));
    };
    auto queue = makeQueue();
    // The waits add up to 2047 minutes for the first eleven and 2048 for the last two, 4095 in
    // all. That stays under the three-day lifetime of 4320 minutes, so the entry does not expire
    // during the loop.
    const int expected[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 1024, 1024};
    for (int minutes : expected) {
        const Instant start = time.nowMicros();
        runTask(queue->flush());
        ASSERT_TRUE(queue->nextAttemptAt().has_value());
        EXPECT_EQ(*queue->nextAttemptAt() - start, Instant(minutes) * 60 * 1'000'000);
        // Stops one microsecond short of the end of the hold, so the next flush must do nothing;
        // the last microsecond is added after that check and lets the next round run.
        time.advanceMicros(*queue->nextAttemptAt() - start - 1);
        const qsizetype probes = side.calls.size();
        runTask(queue->flush()); // a microsecond early: nothing happens
        EXPECT_EQ(side.calls.size(), probes);
        time.advanceMicros(1);
    }
    // One failure per round: the early flushes were turned away before a probe and do not count.
    EXPECT_EQ(queue->failureCount(), 13);
    EXPECT_EQ(lines.last(), QStringLiteral("flush held code=500"));
    runTask(queue->flush(true));
    EXPECT_EQ(queue->failureCount(), 14);

    // Within the back-off only the bypass runs; success resets the back-off.
    side.probe = [](const QString &) { return std::optional<CloudConversationSnapshot>(CloudConversationSnapshot{}); };
    runTask(queue->flush());
    // Taken after the plain flush, so any growth from here comes from the bypass.
    const qsizetype before = side.calls.size();
    runTask(queue->flush(true));
    EXPECT_GT(side.calls.size(), before);
    EXPECT_EQ(queue->failureCount(), 0);
    EXPECT_FALSE(queue->nextAttemptAt().has_value());
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(ConvCloudDeleteQueueTest, StepFailuresThatMeanTheConversationIsGone)
{
    // An answer saying that the conversation is already gone counts as the step being done, so the
    // entry is removed; a missing reply or a refusal holds it. Status 400 passes here by its text,
    // "not exist", not by its number.
    const struct
    {
        const char *name;
        std::function<void(const QString &)> cloud;
        std::function<void(const QString &)> core;
        bool held;
    } cases[] = {
        {"cloud 191006", [](const QString &) { throw StateError(QStringLiteral("NIM 删除会话 失败 code=191006 ")); },
         [](const QString &) {}, false},
        {"core 404", [](const QString &) {}, [](const QString &) { throw CoreException(404, QStringLiteral("x")); },
         false},
        {"core not exist", [](const QString &) {},
         [](const QString &) { throw CoreException(400, QStringLiteral("conversation not exist")); }, false},
        {"core without reply", [](const QString &) {},
         [](const QString &) { throw CoreException(0, QStringLiteral("core 无响应")); }, true},
        {"cloud refused", [](const QString &) { throw StateError(QStringLiteral("NIM 删除会话 失败 code=414 ")); },
         [](const QString &) {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces whatever a held case left in storage; the new queue below starts again with a
        // failure count of zero.
        seed({{kMine, time.nowMicros(), false, false}});
        side.cloud = c.cloud;
        side.core = c.core;
        auto queue = makeQueue();
        runTask(queue->flush());
        EXPECT_EQ(queue->failureCount(), c.held ? 1 : 0);
        EXPECT_EQ(storedIds().size(), c.held ? 1 : 0);
    }
}

TEST_F(ConvCloudDeleteQueueTest, AStepThatDoesNotAnswerHoldsAfterThreeSeconds)
{
    seed({{kMine, time.nowMicros(), false, false}});
    side.gatedStep = QStringLiteral("cloud");
    side.gate = std::make_shared<OneShot>();
    auto queue = makeQueue();
    // Started runs the flush without waiting for it: it gets through the probe and stops at the
    // gated cloud step.
    test::Started<void> flush(queue->flush());
    // The bypass skips the back-off, not the guard against a second flush, so this call ends at
    // once and adds nothing to side.calls.
    test::Started<void> second(queue->flush(true));
    EXPECT_TRUE(second.done()); // one flush at a time
    // 2999 ms is one short of the limit; the next millisecond makes it 3000 and ends the wait,
    // although the gate is still closed.
    time.advance(std::chrono::milliseconds(2999));
    EXPECT_FALSE(flush.done());
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(flush.waitDone());
    // The core hide is not tried after the cloud step failed.
    EXPECT_EQ(side.calls, (QStringList{"probe:me|1|peer", "cloud:me|1|peer"}));
    EXPECT_EQ(queue->failureCount(), 1);
    // A timeout carries no "code=" text, so the log line says unknown.
    EXPECT_EQ(lines.last(), QStringLiteral("flush held code=unknown"));
    EXPECT_EQ(storedIds(), QStringList{kMine});
}

TEST_F(ConvCloudDeleteQueueTest, EntriesExpireAfterExactlyThreeDays)
{
    const Instant cutOff = time.nowMicros() - kCloudDeleteLifetimeMicros;
    const QString edge = QStringLiteral("me|1|edge");
    const QString old = QStringLiteral("me|1|old");
    seed({{old, cutOff - 1, false, false}, {edge, cutOff, false, false}});
    // Failing the last step keeps the edge entry in storage, where its finished cloud step can be
    // seen.
    side.core = [](const QString &) { throw CoreException(0, QStringLiteral("core 无响应")); };
    runTask(makeQueue()->flush());
    EXPECT_EQ(side.calls, (QStringList{"probe:me|1|edge", "cloud:me|1|edge", "core:me|1|edge"}));
    EXPECT_EQ(lines.first(), QStringLiteral("drop expired nim=me|1|old"));
    EXPECT_EQ(stored(), (QList<PendingCloudDelete>{{edge, cutOff, true, false}}));
}

TEST_F(ConvCloudDeleteQueueTest, TheQueueAndItsDoneStepsSurviveARestart)
{
    // The first queue gets its cloud delete done and then fails at the core, so an entry with one
    // side done is left for the second queue.
    side.core = [](const QString &) { throw CoreException(0, QStringLiteral("core 无响应")); };
    {
        auto first = makeQueue();
        runTask(first->enqueue(kMine));
        runTask(first->flush());
        first->dispose();
    }
    side.calls.clear();
    side.core = [](const QString &) {};
    // The back-off is not stored with the entries: this queue flushes at once, without the bypass,
    // although no time has passed since the failure.
    auto second = makeQueue(); // a new store over the same storage
    runTask(second->flush());
    EXPECT_EQ(side.calls, (QStringList{"probe:me|1|peer", "core:me|1|peer"})); // the cloud side stayed done
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(ConvCloudDeleteQueueTest, EntriesOfAnotherAccountAreSkippedAndKept)
{
    const Instant at = time.nowMicros();
    // The foreign entry comes first, to show that skipping it does not stop the ones behind it,
    // nor count as a failure.
    seed({{kTheirs, at, false, false}, {kMine, at, false, false}});
    auto queue = makeQueue();
    runTask(queue->flush());
    EXPECT_EQ(side.calls, (QStringList{"probe:me|1|peer", "cloud:me|1|peer", "core:me|1|peer"}));
    EXPECT_EQ(stored(), (QList<PendingCloudDelete>{{kTheirs, at, false, false}}));
    EXPECT_EQ(queue->failureCount(), 0);

    side.calls.clear();
    account.reset(); // nobody signed in: nothing is anybody's to delete
    runTask(queue->flush(true));
    EXPECT_TRUE(side.calls.isEmpty());

    // The same queue now works on the entry it skipped before, because the account is looked up
    // again for this flush.
    account = QStringLiteral("other");
    runTask(queue->flush(true));
    EXPECT_EQ(side.calls, (QStringList{"probe:other|1|peer", "cloud:other|1|peer", "core:other|1|peer"}));
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(ConvCloudDeleteQueueTest, ChangesMadeDuringAFlushAreKept)
{
    seed({{kMine, time.nowMicros(), false, false}});
    side.gatedStep = QStringLiteral("probe");
    side.gate = std::make_shared<OneShot>();
    auto queue = makeQueue();
    // The flush has loaded its list and waits in the probe while the next two calls change the
    // stored one. If it went on from its first copy, it would run the core step again and lose the
    // new entry on saving.
    test::Started<void> flush(queue->flush());
    runTask(queue->enqueue(kMyTeam));
    runTask(queue->markCoreDone(kMine));
    side.openGate();
    ASSERT_TRUE(flush.waitDone());
    // The entry marked meanwhile skips its core step; the one queued meanwhile waits.
    EXPECT_EQ(side.calls, (QStringList{"probe:me|1|peer", "cloud:me|1|peer"}));
    EXPECT_EQ(storedIds(), QStringList{kMyTeam});
}

TEST_F(ConvCloudDeleteQueueTest, ADisposedQueueTouchesNothing)
{
    seed({{kMine, time.nowMicros(), false, false}});
    auto counting = std::make_shared<test::CountingCloudDeleteStore>(createConvCloudDeleteStore(storage));
    auto queue = makeQueue(counting);
    queue->dispose();
    // The store's counters and side.calls both stay at zero, so after dispose these calls return
    // before reading the list, and even the bypass does not get through.
    runTask(queue->enqueue(kMyTeam));
    runTask(queue->markCoreDone(kMine));
    runTask(queue->forget(kMine));
    runTask(queue->flush(true));
    EXPECT_EQ(counting->loads + counting->saves, 0);
    EXPECT_TRUE(side.calls.isEmpty());
}

TEST_F(ConvCloudDeleteQueueTest, ResumeFlushesTheActiveQueueOnlyWhileOnline)
{
    seed({{kMine, time.nowMicros(), false, false}});
    // A failing probe keeps the entry queued and the queue held, so one probe call shows whether a
    // resume got through to a flush.
    side.probe = [](const QString &) -> std::optional<CloudConversationSnapshot> {
        throw StateError(QStringLiteral("code=500"));
    };
    auto queue = makeQueue();
    runTask(queue->flush()); // held: only a bypass runs now
    publishConvCloudDeleteQueue(queue);
    side.calls.clear();

    // The network link is shared by the whole process, so the hold must be released again or it
    // would reach later tests.
    networkLink().holdSend();
    runTask(flushConvCloudDeletesOnResume(false));
    networkLink().releaseSend();
    runTask(flushConvCloudDeletesOnResume(true));
    EXPECT_TRUE(side.calls.isEmpty());
    // This gets through although the back-off has not run out, so a resume flushes with the
    // bypass.
    runTask(flushConvCloudDeletesOnResume(false));
    EXPECT_EQ(side.calls, QStringList{"probe:me|1|peer"});

    auto other = makeQueue();
    // Withdrawing a queue that is not the active one changes nothing, so a late withdrawal by an
    // old owner cannot remove its successor.
    withdrawConvCloudDeleteQueue(other.get());
    EXPECT_EQ(activeConvCloudDeleteQueue(), queue);
    // Also clears the process-wide slot before the fixture, which the queue's callbacks point
    // into, is destroyed.
    withdrawConvCloudDeleteQueue(queue.get());
    EXPECT_EQ(activeConvCloudDeleteQueue(), nullptr);
}

} // namespace
} // namespace orvane
