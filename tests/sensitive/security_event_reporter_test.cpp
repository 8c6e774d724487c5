/*
 * Tests the reporter's queue from capture to delivery: what is stored, when batches leave, and
 * what a failure does to the rest. A fake sender records each batch and can refuse or hold it,
 * while in-memory storage lets the tests look at the queue directly. Time is manual, so back-off
 * and expiry are checked exactly and without waiting. Posts and timers run as coroutines, so tests
 * that do not await a flush themselves spin until its effect shows.
 */
#include "core/async/one_shot.h"
#include "core/transport/core_exception.h"
#include "core/base/json_in.h"
#include "manual_time.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"
#include "sensitive/security_event_reporter.h"
#include "sensitive/security_event_store.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::runTask;
using test::spinUntil;
using namespace std::chrono_literals;

// The server side of the sender: records every batch and answers as the test says.
struct FakeEventSender
{
    // Refused batches are listed too, so the size counts attempts, not successes.
    std::vector<Json> batches;
    std::function<void(int call)> answer; // throws to refuse the call with that index
    std::optional<OneShot> gate;          // while open, the posts wait
};

// The batch is recorded before the gate and the answer, so a test can see that a post is out while
// it still waits. The index passed to the answer is the count before recording: 0 for the first
// post. Clearing the batches therefore restarts the numbering.
QCoro::Task<void> fakeEventPost(FakeEventSender *sender, Json events)
{
    const int call = int(sender->batches.size());
    sender->batches.push_back(events);
    if (sender->gate) {
        // The coroutine waits on its own copy, which settles together with the one the test holds.
        OneShot gate = *sender->gate;
        co_await gate.wait();
    }
    if (sender->answer)
        sender->answer(call);
}

class SecurityEventReporterTest : public ::testing::Test
{
protected:
    // Built on first use, so a test can fill the storage before any reporter exists. Later calls
    // return the same object, and with it the back-off and failure count of earlier flushes.
    SecurityEventReporter &reporter()
    {
        if (!reporter_) {
            reporter_ = std::make_shared<SecurityEventReporter>(
                store, [s = &sender](Json events) { return fakeEventPost(s, std::move(events)); }, time, time);
        }
        return *reporter_;
    }

    // Events "e0", "e1", ... in the stored queue, captured `age` before now.
    void storeEvents(int count, Instant age = 0)
    {
        // The list goes straight into storage and replaces whatever the key held; nothing is
        // appended.
        Json list = Json::array();
        for (int i = 0; i < count; ++i) {
            list.push_back(QueuedSecurityEvent{QStringLiteral("login_fail"), QStringLiteral("bad_password"),
                                               QStringLiteral("e%1").arg(i), time.nowMicros() - age,
                                               QStringLiteral("dev-1"), QStringLiteral("windows"), 401}
                               .toJson());
        }
        runTask(storage->write(securityEventQueueKey(), qs(list.dump())));
    }

    // Reads the raw storage, not the reporter's view of it. A queue that is absent or cannot be
    // parsed gives an empty list, so tests compare sizes or whole lists.
    QStringList storedField(const char *key) const
    {
        QStringList out;
        const auto list = parseJsonIn(storage->values().value(securityEventQueueKey()));
        if (list && list->is_array()) {
            for (const Json &event : *list)
                out << jsonText(event[key]);
        }
        return out;
    }

    // A batch number that does not exist makes at() throw, which is why tests assert the number of
    // batches first.
    QStringList sentIds(std::size_t batch) const
    {
        QStringList out;
        for (const Json &event : sender.batches.at(batch))
            out << jsonText(event["event_id"]);
        return out;
    }

    // The end is exclusive, as in a loop: ids(20, 45) runs from "e20" to "e44", 25 ids.
    static QStringList ids(int from, int to)
    {
        QStringList out;
        for (int i = from; i < to; ++i)
            out << QStringLiteral("e%1").arg(i);
        return out;
    }

    bool queueStored() const { return storage->values().contains(securityEventQueueKey()); }

    test::ManualTime time;
    std::shared_ptr<MemorySecureStorage> storage =
        std::make_shared<MemorySecureStorage>(QMap<QString, QString>{{anonDeviceIdKey(), QStringLiteral("dev-1")}});
    std::shared_ptr<SecureSecurityEventStore> store = std::make_shared<SecureSecurityEventStore>(storage);
    FakeEventSender sender;
    // Declared last and so destroyed first, while the clock, the store and the sender it points to
    // still exist.
    std::shared_ptr<SecurityEventReporter> reporter_;
};

const CoreException kServerDown(500, QStringLiteral("服务器错误"));

TEST_F(SecurityEventReporterTest, ClassifiedFailureIsQueuedAndSent)
{
    runTask(reporter().noteFailure(CoreException(401, QStringLiteral("邮箱或密码不正确")), QStringLiteral("login"),
                                   QStringLiteral("windows")));
    ASSERT_EQ(sender.batches.size(), 1u);
    ASSERT_EQ(sender.batches[0].size(), 1u);
    const Json &event = sender.batches[0][0];
    EXPECT_EQ(event["event"], "login_fail");
    EXPECT_EQ(event["reason"], "bad_password");
    EXPECT_EQ(event["reason_code"], 401);
    EXPECT_EQ(event["device_id"], "dev-1");
    EXPECT_EQ(event["platform"], "windows");
    EXPECT_EQ(jsonText(event["client_ts"]), isoUtcMillis(time.nowMicros()));
    // A successful send removes the key, so an absent key is how these tests recognise an empty
    // queue.
    EXPECT_FALSE(queueStored());

    // No error is passed here, so the event, the reason and the code are fixed ones. An empty
    // platform leaves the field out instead of sending an empty text.
    runTask(reporter().noteKnown(QString()));
    ASSERT_EQ(sender.batches.size(), 2u);
    const Json &known = sender.batches[1][0];
    EXPECT_EQ(known["event"], "reset_fail");
    EXPECT_EQ(known["reason"], "weak_password");
    EXPECT_EQ(known["reason_code"], 40000);
    EXPECT_FALSE(known.contains("platform"));
}

// Three ways to get no event: a transport cause, a status of 0, and a server error whose text fits
// no login rule. The first two carry a text that would count with status 401.
TEST_F(SecurityEventReporterTest, TransportFailuresAndUnknownTextsQueueNothing)
{
    runTask(reporter().noteFailure(CoreException(CoreException::Cause::Transport, QStringLiteral("邮箱或密码不正确")),
                                   QStringLiteral("login"), QStringLiteral("windows")));
    runTask(reporter().noteFailure(CoreException(0, QStringLiteral("邮箱或密码不正确")), QStringLiteral("login"),
                                   QStringLiteral("windows")));
    runTask(reporter().noteFailure(kServerDown, QStringLiteral("login"), QStringLiteral("windows")));
    EXPECT_TRUE(sender.batches.empty());
    EXPECT_FALSE(queueStored());
}

TEST_F(SecurityEventReporterTest, OfflineCapturesKeepTheNewest200)
{
    sender.answer = [](int) { throw CoreException(CoreException::Cause::Transport, QStringLiteral("offline")); };
    // The platform serves as a label for the order of capture. With room for 200 of the 205
    // events, the five oldest, p0 to p4, are dropped and p5 comes to the front.
    for (int i = 0; i < 205; ++i) {
        runTask(reporter().noteFailure(CoreException(401, QStringLiteral("邮箱或密码不正确")), QStringLiteral("login"),
                                       QStringLiteral("p%1").arg(i)));
    }
    // The first capture is posted and fails; the clock never moves afterwards, so the back-off it
    // started does not end.
    EXPECT_EQ(sender.batches.size(), 1u) << "the back-off holds the later captures";
    const QStringList platforms = storedField("platform");
    ASSERT_EQ(platforms.size(), 200);
    EXPECT_EQ(platforms.front(), QStringLiteral("p5"));
    EXPECT_EQ(platforms.back(), QStringLiteral("p204"));
}

TEST_F(SecurityEventReporterTest, EventsExpireAfterExactlyOneDay)
{
    struct Case
    {
        Instant age;
        bool sent;
    };
    // An age of exactly 86400 seconds still goes out. The next case is one millisecond older, the
    // precision in which client_ts is written, and is dropped.
    for (const Case c : {Case{86'400 * 1'000'000LL, true}, Case{86'400 * 1'000'000LL + 1'000, false},
                         Case{86'401 * 1'000'000LL, false}, Case{0, true}}) {
        sender.batches.clear();
        storeEvents(1, c.age);
        // A new reporter for each case takes over no queue or back-off from the one before.
        SecurityEventReporter fresh(store, [s = &sender](Json events) { return fakeEventPost(s, std::move(events)); },
                                    time, time);
        runTask(fresh.flush());
        EXPECT_EQ(sender.batches.size(), c.sent ? 1u : 0u) << c.age;
        // Holds for both outcomes: an expired event is removed from storage, not merely skipped.
        EXPECT_FALSE(queueStored()) << c.age;
    }
}

TEST_F(SecurityEventReporterTest, SendsBatchesOf20AndBacksOffDoublingOnFailure)
{
    storeEvents(45);
    bool failing = true;
    // The flag is captured by reference, so clearing it later makes the same sender accept again.
    // Call 0 succeeds in any case, which leaves a queue that is partly sent.
    sender.answer = [&failing](int call) {
        if (call >= 1 && failing)
            throw kServerDown;
    };
    runTask(reporter().flush());
    ASSERT_EQ(sender.batches.size(), 2u);
    EXPECT_EQ(sentIds(0), ids(0, 20));
    EXPECT_EQ(sentIds(1), ids(20, 40));
    // Of the 45 events only the first 20 are gone. The 25 left start with the refused batch, so
    // the order is kept for the retry.
    EXPECT_EQ(storedField("event_id"), ids(20, 45)) << "the failed batch stays at the front";
    EXPECT_EQ(time.nextDueIn(), 60s);

    // A plain flush during the back-off sends nothing. After 59 of the 60 seconds the timer is
    // still one second from firing.
    runTask(reporter().flush());
    time.advance(59s);
    EXPECT_EQ(sender.batches.size(), 2u) << "nothing goes before the back-off ends";

    std::size_t calls = 2;
    for (const auto backoff : {120s, 240s, 480s}) {
        // Advances by just what is left, one second in the first round, so that the retry fires
        // and nothing beyond it.
        time.advance(*time.nextDueIn());
        ASSERT_TRUE(spinUntil([&] { return sender.batches.size() == calls + 1; }));
        ++calls;
        // The new timer is set only after the refusal has been handled. Without this wait, the
        // next round could read the due time before there is one.
        ASSERT_TRUE(spinUntil([&] { return time.nextDueIn() == backoff; }));
    }
    // One failure from the flush and three from the retries; the waits were 60, 120, 240 and 480
    // seconds.
    EXPECT_EQ(reporter().consecutiveFailures(), 4);

    // A return to the foreground does not wait for the back-off.
    failing = false;
    runTask(reporter().flush(true));
    // The count stands at 5 here, so the forced flush adds batches 5 and 6, with the remaining 20
    // and 5 events.
    ASSERT_EQ(sender.batches.size(), calls + 2);
    EXPECT_EQ(sentIds(calls), ids(20, 40));
    EXPECT_EQ(sentIds(calls + 1), ids(40, 45));
    EXPECT_FALSE(queueStored());
    EXPECT_EQ(time.activeTimers(), 0);
    EXPECT_EQ(reporter().consecutiveFailures(), 0);
}

// A 400 or 413 is final for its batch: e20 to e39 are given up and e40 to e44 follow at once. No
// retry timer is left, unlike after a 500.
TEST_F(SecurityEventReporterTest, ABatchRefusedAsBadIsDroppedAndTheRestGoesOn)
{
    for (const int status : {400, 413}) {
        // Clearing also restarts the call index, so call 1 is again the second batch in the round
        // for 413.
        sender.batches.clear();
        storeEvents(45);
        sender.answer = [status](int call) {
            if (call == 1)
                throw CoreException(status, QStringLiteral("refused"));
        };
        SecurityEventReporter fresh(store, [s = &sender](Json events) { return fakeEventPost(s, std::move(events)); },
                                    time, time);
        runTask(fresh.flush());
        ASSERT_EQ(sender.batches.size(), 3u) << status;
        EXPECT_EQ(sentIds(2), ids(40, 45));
        EXPECT_FALSE(queueStored());
        EXPECT_EQ(time.activeTimers(), 0);
    }
}

TEST_F(SecurityEventReporterTest, ACaptureWhileABatchIsOutIsSentAndNotLost)
{
    storeEvents(3);
    sender.gate.emplace();
    // Started runs the flush without waiting for it; runTask would block here, since the post is
    // held at the gate.
    test::Started<void> flushing(reporter().flush());
    ASSERT_TRUE(spinUntil([&] { return sender.batches.size() == 1; }));

    runTask(reporter().noteFailure(CoreException(403, QStringLiteral("账号已被封禁")), QStringLiteral("login"),
                                   QStringLiteral("windows")));
    // Three events in the open post and one new: events stay stored until the server has taken
    // them, so a crash in between would not lose them.
    EXPECT_EQ(storedField("event_id").size(), 4) << "the capture is stored while the batch is out";

    // The settled gate stays open, so the post that carries the fourth event passes through as
    // well.
    sender.gate->settle();
    ASSERT_TRUE(flushing.waitDone());
    // Covers the case where the first flush ended without picking up the new event. If it has
    // already been sent, this flush finds nothing to do.
    runTask(reporter().flush());

    QStringList reasons;
    for (const Json &batch : sender.batches) {
        for (const Json &event : batch)
            reasons << jsonText(event["reason"]);
    }
    EXPECT_TRUE(reasons.contains(QStringLiteral("banned"))) << reasons.join(QLatin1Char(',')).toStdString();
    // Exactly four, so the three events of the first batch were not sent a second time when the
    // queue was written back.
    EXPECT_EQ(reasons.size(), 4);
    EXPECT_FALSE(queueStored());
}

TEST_F(SecurityEventReporterTest, DisposeStopsTheRetryTimer)
{
    storeEvents(1);
    sender.answer = [](int) { throw kServerDown; };
    runTask(reporter().flush());
    EXPECT_EQ(time.activeTimers(), 1);
    // Disposing must cancel the timer and not just ignore it. An hour is far beyond the 60 seconds
    // of the first back-off, so a surviving retry would show up as a second batch.
    reporter().dispose();
    EXPECT_EQ(time.activeTimers(), 0);
    time.advance(1h);
    EXPECT_EQ(sender.batches.size(), 1u);
}

// A read of the stored queue that fails once loses nothing: the file stays as it was while
// the capture goes out, and the next flush reads and sends what it kept.
TEST_F(SecurityEventReporterTest, AFailedReadKeepsTheStoredQueueAndReadsItAgain)
{
    storeEvents(2);
    storage->setFailReads(true);
    runTask(reporter().noteFailure(CoreException(401, QStringLiteral("邮箱或密码不正确")), QStringLiteral("login"),
                                   QStringLiteral("windows")));
    ASSERT_EQ(sender.batches.size(), 1u);
    // Only the new event goes out, since the stored two could not be read. An unreadable queue
    // must not be taken for an empty one, or saving would overwrite them.
    EXPECT_EQ(sender.batches[0].size(), 1u);
    EXPECT_EQ(storedField("event_id"), ids(0, 2));

    storage->setFailReads(false);
    // Forced, so that the test does not depend on any wait the failed read may have started.
    runTask(reporter().flush(true));
    ASSERT_EQ(sender.batches.size(), 2u);
    EXPECT_EQ(sentIds(1), ids(0, 2));
    EXPECT_FALSE(queueStored());
}

// A store whose first read waits until the test lets it answer.
class GatedEventStore final : public SecurityEventStore
{
public:
    // Settled by the test to let load() go on; until then every caller of load() stays suspended.
    OneShot reading;
    QCoro::Task<std::vector<QueuedSecurityEvent>> load() override
    {
        OneShot gate = reading;
        co_await gate.wait();
        co_return std::vector<QueuedSecurityEvent>{};
    }
    // Saving discards the events, so nothing can be learned from this store about the queue; the
    // test looks at the sender instead.
    QCoro::Task<void> save(std::vector<QueuedSecurityEvent>) override { co_return; }
    QCoro::Task<QString> deviceId() override { co_return QStringLiteral("dev-1"); }
};

TEST_F(SecurityEventReporterTest, AReporterGoneWhileTheStoreReadsLeavesItsOwnersClockAlone)
{
    // The clock is the owner's: it may go with the reporter while a keychain read is still out.
    auto clock = std::make_unique<test::ManualTime>();
    auto gated = std::make_shared<GatedEventStore>();
    auto gone = std::make_unique<SecurityEventReporter>(
        gated, [s = &sender](Json events) { return fakeEventPost(s, std::move(events)); }, *clock, time);
    // Both coroutines are started while the store holds back its answer, so neither is finished
    // when the reporter goes away.
    test::Started<void> flushing(gone->flush());
    test::Started<void> capturing(gone->noteFailure(CoreException(403, QStringLiteral("账号已被封禁")),
                                                    QStringLiteral("login"), QStringLiteral("windows")));
    // The order is the point: the reporter goes first, then its clock, and only then does the read
    // answer. A resumed coroutine that still asked the clock for the time would touch freed
    // memory.
    gone.reset();
    clock.reset();
    gated->reading.settle();
    // Both tasks must also come to an end; one that stayed suspended would leave its caller
    // waiting for good.
    ASSERT_TRUE(flushing.waitDone());
    ASSERT_TRUE(capturing.waitDone());
    EXPECT_TRUE(sender.batches.empty()) << "no batch leaves once the reporter is gone";
}

TEST_F(SecurityEventReporterTest, InstalledReporterIsHeldWeakly)
{
    // The installed reporter is shared beyond a single test, so the test starts by clearing it.
    installSecurityEventReporter(nullptr);
    EXPECT_EQ(installedSecurityEventReporter(), nullptr);
    // Called for its effect only: reporter_ is null until the first call builds it.
    reporter();
    installSecurityEventReporter(reporter_);
    EXPECT_EQ(installedSecurityEventReporter(), reporter_);
    installSecurityEventReporter(nullptr);
    EXPECT_EQ(installedSecurityEventReporter(), nullptr);
    installSecurityEventReporter(reporter_);
    // The fixture held the only owning pointer, so this destroys the reporter. Had the
    // installation kept ownership too, the check below would still find it.
    reporter_.reset();
    EXPECT_EQ(installedSecurityEventReporter(), nullptr);
}

} // namespace
} // namespace orvane
