/*
 * Checks the rules the cloud-delete queue is built on, without running a queue: the JSON form of
 * an entry and of the list, storage of that list, back-off, expiry, trimming and the reading of
 * failures. Larger sets of cases are tables of input and expected result, run through one loop.
 * Times are offsets from one fixed instant, so an expected value can be worked out by hand. The
 * store cases compare against the codec that is checked before them.
 */
#include "core/transport/core_exception.h"
#include "core/base/core_time.h"
#include "core/transport/errors.h"
#include "im/housekeeping/conv_cloud_delete_entry.h"
#include "im/housekeeping/conv_cloud_delete_failure.h"
#include "im/housekeeping/conv_cloud_delete_store.h"
#include "platform/memory_secure_storage.h"

#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Instant counts microseconds, so a plain integer added to it shifts it by that many: + 123'000
// gives .123 s and + 7 gives .000007 s.
const Instant kEntryAt = utcInstant(2024, 3, 7, 8, 30, 0);

TEST(PendingCloudDelete, JsonFormKeepsMicrosecondsOnlyWhenThereAreAny)
{
    const PendingCloudDelete plain{QStringLiteral("me|1|peer"), kEntryAt + 123'000, true, false};
    EXPECT_EQ(plain.toJson().dump(),
              R"({"nim_id":"me|1|peer","enqueued_at":"2024-03-07T08:30:00.123Z","cloud_done":true,"core_done":false})");
    EXPECT_EQ(cloudDeleteTimeText(kEntryAt + 123'456), QStringLiteral("2024-03-07T08:30:00.123456Z"));
    EXPECT_EQ(cloudDeleteTimeText(kEntryAt + 7), QStringLiteral("2024-03-07T08:30:00.000007Z"));

    // A round trip has to keep the last microsecond, because the queue compares times exactly: a
    // use one microsecond after the delete already counts as new.
    const PendingCloudDelete precise{QStringLiteral("me|2|t9"), kEntryAt + 123'456, false, true};
    EXPECT_EQ(PendingCloudDelete::tryParse(precise.toJson()), precise);
    // nullopt leaves cloudDone as it was, and the second argument sets coreDone.
    EXPECT_EQ(plain.copyWith(std::nullopt, true), (PendingCloudDelete{plain.nimId, plain.enqueuedAt, true, true}));
}

TEST(PendingCloudDelete, ParseRejectsWhatIsNotAnEntry)
{
    // A blank or numeric id, or a missing, unreadable or numeric time, rejects the whole entry. A
    // flag that is not a JSON boolean just reads as false: "true" and 1 still parse, with
    // cloudDone false.
    const struct
    {
        const char *json;
        bool parses;
        bool cloudDone;
    } cases[] = {
        {R"({"nim_id":" me|1|p ","enqueued_at":"2024-03-07T08:30:00Z","cloud_done":true})", true, true},
        {R"({"nim_id":"me|1|p","enqueued_at":"2024-03-07T08:30:00Z","cloud_done":"true"})", true, false},
        {R"({"nim_id":"me|1|p","enqueued_at":"2024-03-07T08:30:00Z","cloud_done":1})", true, false},
        {R"({"nim_id":"me|1|p"})", false, false},
        {R"({"nim_id":"me|1|p","enqueued_at":"yesterday"})", false, false},
        {R"({"nim_id":"   ","enqueued_at":"2024-03-07T08:30:00Z"})", false, false},
        {R"({"nim_id":7,"enqueued_at":"2024-03-07T08:30:00Z"})", false, false},
        {R"({"nim_id":"me|1|p","enqueued_at":1709800200000})", false, false},
        {R"(["me|1|p"])", false, false},
    };
    for (const auto &c : cases) {
        const auto entry = PendingCloudDelete::tryParse(Json::parse(c.json));
        ASSERT_EQ(entry.has_value(), c.parses) << c.json;
        if (entry) {
            EXPECT_EQ(entry->nimId, QStringLiteral("me|1|p"));
            EXPECT_EQ(entry->cloudDone, c.cloudDone) << c.json;
            // No case writes core_done, so this also pins that a missing flag reads as false.
            EXPECT_FALSE(entry->coreDone);
        }
    }
}

TEST(CloudDeleteQueueCodec, BadItemsAreSkippedAndNonJsonFails)
{
    // Of the five items the second lacks a time, the third has an unreadable one and the fourth an
    // empty id, which leaves the first and the last.
    const QString text = QStringLiteral(R"([{"nim_id":"a|1|p","enqueued_at":"2024-03-07T08:30:00Z"},)"
                                        R"({"nim_id":"b|1|p"},{"nim_id":"c|1|p","enqueued_at":"soon"},)"
                                        R"({"nim_id":"","enqueued_at":"2024-03-07T08:30:00Z"},)"
                                        R"({"nim_id":"d|1|p","enqueued_at":"2024-03-07T08:30:00.5+08:00"}])");
    const auto entries = decodeCloudDeleteQueue(text);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].enqueuedAt, kEntryAt);
    // 08:30:00.5 at +08:00 is 00:30:00.5 UTC: eight hours less and half a second more. Instant(8)
    // comes first so that the product, 28'800'000'000, is not computed in a 32-bit int, where it
    // would overflow.
    EXPECT_EQ(entries[1].enqueuedAt, kEntryAt - Instant(8) * 3600 * 1'000'000 + 500'000);
    EXPECT_EQ(decodeCloudDeleteQueue(encodeCloudDeleteQueue(entries)), entries);

    // No text, empty text and JSON that is not a list count as an empty queue; text that is not
    // JSON at all throws, and the store has to catch that.
    EXPECT_TRUE(decodeCloudDeleteQueue(std::nullopt).isEmpty());
    EXPECT_TRUE(decodeCloudDeleteQueue(QString()).isEmpty());
    EXPECT_TRUE(decodeCloudDeleteQueue(QStringLiteral(R"({"nim_id":"a|1|p"})")).isEmpty());
    EXPECT_THROW(decodeCloudDeleteQueue(QStringLiteral("not json")), FormatException);
}

TEST(CloudDeleteQueueStore, KeepsOneListPerInstallationAndSwallowsFailures)
{
    auto storage = std::make_shared<MemorySecureStorage>();
    auto store = createConvCloudDeleteStore(storage);
    EXPECT_TRUE(convCloudDeleteQueueKey().endsWith(QStringLiteral(".conv_cloud_delete_queue")));

    const QList<PendingCloudDelete> entries{{QStringLiteral("a|1|p"), kEntryAt, false, false}};
    test::runTask(store->save(entries));
    EXPECT_EQ(storage->values().value(convCloudDeleteQueueKey()), encodeCloudDeleteQueue(entries));
    EXPECT_EQ(test::runTask(store->load()), entries);

    // Saving an empty list removes the key instead of leaving an encoded empty list behind.
    test::runTask(store->save({}));
    EXPECT_FALSE(storage->values().contains(convCloudDeleteQueueKey()));

    // The codec throws on this text, so an empty result shows that load turns the exception into
    // an empty queue.
    auto damagedStore = createConvCloudDeleteStore(std::make_shared<MemorySecureStorage>(
        QMap<QString, QString>{{convCloudDeleteQueueKey(), QStringLiteral("{{{")}}));
    EXPECT_TRUE(test::runTask(damagedStore->load()).isEmpty());

    storage->setFailReads(true);
    storage->setFailWrites(true);
    EXPECT_TRUE(test::runTask(store->load()).isEmpty());
    EXPECT_NO_THROW(test::runTask(store->save(entries)));
}

TEST(CloudDeleteQueueRules, BackoffDoublesFromOneMinuteUpTo1024)
{
    // The wait is 2^(failures - 1) minutes, so 4 failures give 8, and zero failures count as one.
    // The cap is reached at 11 failures (2^10 = 1024); the case of 40 checks that large counts
    // stay there, where an unbounded 2^39 would not fit a 32-bit int.
    const struct
    {
        int failures;
        int minutes;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {4, 8}, {10, 512}, {11, 1024}, {12, 1024}, {40, 1024}};
    for (const auto &c : cases)
        EXPECT_EQ(convCloudDeleteBackoff(c.failures).count(), c.minutes) << c.failures;
}

TEST(CloudDeleteQueueRules, ExpiryKeepsTheEntryExactlyAtTheCutOff)
{
    // With now exactly one lifetime after kEntryAt, the cut-off falls on kEntryAt itself: that
    // entry stays, and one a microsecond older goes.
    const Instant now = kEntryAt + kCloudDeleteLifetimeMicros;
    const QList<PendingCloudDelete> entries{
        {QStringLiteral("old|1|p"), kEntryAt - 1, false, false},
        {QStringLiteral("edge|1|p"), kEntryAt, false, false},
        {QStringLiteral("new|1|p"), now, true, false},
    };
    QStringList dropped;
    const auto kept = dropExpiredCloudDeletes(entries, now, [&](const QString &id) { dropped.append(id); });
    EXPECT_EQ(dropped, QStringList{QStringLiteral("old|1|p")});
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].nimId, QStringLiteral("edge|1|p"));
    EXPECT_EQ(kept[1].nimId, QStringLiteral("new|1|p"));
}

TEST(CloudDeleteQueueRules, TrimKeepsTheNewestHundred)
{
    QList<PendingCloudDelete> entries;
    // Entry i is i microseconds after the first, so p0 is the oldest and the single one over the
    // limit; p1 to p100 remain in order.
    for (int i = 0; i < 101; ++i)
        entries.append({QStringLiteral("me|1|p%1").arg(i), kEntryAt + i, false, false});
    const auto trimmed = trimCloudDeleteQueue(entries);
    ASSERT_EQ(trimmed.size(), 100);
    EXPECT_EQ(trimmed.first().nimId, QStringLiteral("me|1|p1"));
    EXPECT_EQ(trimmed.last().nimId, QStringLiteral("me|1|p100"));
    EXPECT_EQ(trimCloudDeleteQueue(trimmed), trimmed);
}

TEST(CloudDeleteFailures, ClassifiesByCodeTextAndKind)
{
    const auto state = [](const char *text) { return std::make_exception_ptr(StateError(QString::fromUtf8(text))); };
    const struct
    {
        const char *name;
        std::exception_ptr failure;
        // The first run of digits after "code=" in the text, taken whole: 1910061 is not 191006,
        // and "refused" gives 414 although 191006 follows. The status of a CoreException is not
        // used here, so 404 gives "unknown".
        const char *code;
        bool absent;
        // True when no answer came back: a timeout, a CoreException with status 0 or a socket
        // failure. A 500 is an answer, so it is not a network failure.
        bool network;
        // Follows absent except for status 404, which counts as done for the core hide but not as
        // absent for the cloud delete.
        bool coreHideDone;
    } cases[] = {
        {"missing", state("NIM 删除会话 失败 code=191006 "), "191006", true, false, true},
        {"longer code", state("NIM 删除会话 失败 code=1910061"), "1910061", false, false, false},
        {"chinese text", state("会话不存在"), "unknown", true, false, true},
        {"english text", state("Conversation does NOT EXIST"), "unknown", true, false, true},
        {"refused", state("NIM 删除会话 失败 code=414 x code=191006"), "414", false, false, false},
        {"own timeout", std::make_exception_ptr(TimeoutException(QStringLiteral("step"))), "unknown", false, true,
         false},
        {"no reply", std::make_exception_ptr(CoreException(0, QStringLiteral("core 无响应"))), "unknown", false, true,
         false},
        {"404", std::make_exception_ptr(CoreException(404, QStringLiteral("gone"))), "unknown", false, false, true},
        {"server says not exist", std::make_exception_ptr(CoreException(500, QStringLiteral("record not exist"))), "unknown",
         true, false, true},
        {"server error", std::make_exception_ptr(CoreException(500, QStringLiteral("boom"))), "unknown", false, false,
         false},
        {"socket", std::make_exception_ptr(TransportFailure(TransportFailure::Kind::Socket, QStringLiteral("reset"))),
         "unknown", false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cloudFailureCode(c.failure), QString::fromUtf8(c.code));
        EXPECT_EQ(cloudDeleteIsAbsent(c.failure), c.absent);
        EXPECT_EQ(cloudDeleteIsNetwork(c.failure), c.network);
        EXPECT_EQ(coreHideAlreadyDone(c.failure), c.coreHideDone);
    }
}

} // namespace
} // namespace orvane
