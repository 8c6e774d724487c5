/*
 * Runs SecureSecurityEventStore on an in-memory storage and pins down what it keeps there: a queue
 * of security events as one JSON text, and an anonymous device id. The tests seed or inspect the
 * storage through its key-value map and run the store's tasks to the end with runTask. Building a
 * second store on the same storage tells what was written from what a store object merely
 * remembers. Failure flags show the difference between the two values: a failed read of the queue
 * throws, while the device id is still handed out when reads or writes fail.
 */
#include "core/base/json_in.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"
#include "sensitive/security_event_store.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::runTask;

// The fixed 4 and the [89ab] are the version and variant digits of a random UUID. Both ends are
// anchored and upper case does not match.
bool looksLikeUuid(const QString &id)
{
    static const QRegularExpression shape(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return shape.match(id).hasMatch();
}

// Only the id varies, so a test can tell events apart and check their order. The time is in
// microseconds and is a whole number of milliseconds, so it survives the stored text form, which
// has three decimals of a second.
QueuedSecurityEvent sampleEvent(const QString &id)
{
    return QueuedSecurityEvent{QStringLiteral("login_fail"), QStringLiteral("banned"), id, 1'700'000'000'000'000,
                               QStringLiteral("d"), QString(), 403};
}

TEST(SecureSecurityEventStore, KeepsTheQueueUnderTheBrandKeyAndRemovesItWhenEmpty)
{
    auto storage = std::make_shared<MemorySecureStorage>();
    SecureSecurityEventStore store(storage);
    EXPECT_TRUE(securityEventQueueKey().endsWith(QStringLiteral(".security_event_queue")));
    EXPECT_TRUE(anonDeviceIdKey().endsWith(QStringLiteral(".anon_device_id")));

    const std::vector<QueuedSecurityEvent> events = {sampleEvent(QStringLiteral("a")), sampleEvent(QStringLiteral("b"))};
    runTask(store.save(events));
    EXPECT_TRUE(storage->values().contains(securityEventQueueKey()));
    EXPECT_EQ(runTask(store.load()), events);

    // An empty list removes the entry instead of storing an empty array, and a missing entry loads
    // as an empty queue.
    runTask(store.save({}));
    EXPECT_FALSE(storage->values().contains(securityEventQueueKey()));
    EXPECT_TRUE(runTask(store.load()).empty());
}

TEST(SecureSecurityEventStore, SkipsStoredEventsThatBreakTheRules)
{
    // Three bad entries sit between two good ones: an event with a reason that does not belong to
    // it, a time that cannot be parsed, and a value that is no object. They must be dropped
    // singly, with the order of the rest kept.
    const Json stored = Json::array({
        sampleEvent(QStringLiteral("keep-1")).toJson(),
        Json{{"event", "login_fail"}, {"reason", "cool_down"}, {"event_id", "x"}, {"client_ts", "2024-01-01T00:00:00.000Z"},
             {"device_id", "d"}},
        Json{{"event", "login_fail"}, {"reason", "banned"}, {"event_id", "y"}, {"client_ts", "nope"}, {"device_id", "d"}},
        Json("text"),
        sampleEvent(QStringLiteral("keep-2")).toJson(),
    });
    auto storage = std::make_shared<MemorySecureStorage>(QMap<QString, QString>{{securityEventQueueKey(), qs(stored.dump())}});
    SecureSecurityEventStore store(storage);
    const auto loaded = runTask(store.load());
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].eventId, QStringLiteral("keep-1"));
    EXPECT_EQ(loaded[1].eventId, QStringLiteral("keep-2"));

    // Text that is not JSON counts as an empty queue, but a failing read must throw, so that
    // unreadable storage is not taken for an empty one.
    auto broken = std::make_shared<MemorySecureStorage>(QMap<QString, QString>{{securityEventQueueKey(), QStringLiteral("[{")}});
    EXPECT_TRUE(runTask(SecureSecurityEventStore(broken).load()).empty());
    broken->setFailReads(true);
    EXPECT_THROW(runTask(SecureSecurityEventStore(broken).load()), SecureStorageFailure);
}

TEST(SecureSecurityEventStore, KeepsAUsableStoredDeviceId)
{
    // This id is no UUID: a stored id is kept as long as its characters and length are acceptable,
    // here letters of both cases, a digit and the marks . _ : and -.
    auto storage = std::make_shared<MemorySecureStorage>(QMap<QString, QString>{{anonDeviceIdKey(), QStringLiteral("Ab9._:-x")}});
    SecureSecurityEventStore store(storage);
    EXPECT_EQ(runTask(store.deviceId()), QStringLiteral("Ab9._:-x"));
}

TEST(SecureSecurityEventStore, ReplacesAMalformedDeviceIdAndKeepsTheNewOne)
{
    // Refused are an empty id, a space, a slash, letters outside ASCII, and 129 characters, one
    // more than the longest id accepted below.
    for (const QString &bad : {QString(), QStringLiteral("has space"), QStringLiteral("a/b"), QStringLiteral("设备"),
                               QString(129, QLatin1Char('a'))}) {
        auto storage = std::make_shared<MemorySecureStorage>(QMap<QString, QString>{{anonDeviceIdKey(), bad}});
        SecureSecurityEventStore store(storage);
        const QString id = runTask(store.deviceId());
        EXPECT_TRUE(looksLikeUuid(id)) << bad.toStdString() << " -> " << id.toStdString();
        EXPECT_EQ(storage->values().value(anonDeviceIdKey()), id);
        // A fresh store has nothing in memory, so the same id can only come from storage.
        EXPECT_EQ(runTask(SecureSecurityEventStore(storage).deviceId()), id);
    }
    const QString longest(128, QLatin1Char('a'));
    auto storage = std::make_shared<MemorySecureStorage>(QMap<QString, QString>{{anonDeviceIdKey(), longest}});
    EXPECT_EQ(runTask(SecureSecurityEventStore(storage).deviceId()), longest);
}

TEST(SecureSecurityEventStore, BrokenStorageGivesOneIdKeptInMemory)
{
    // With false the read works and finds nothing, so the failing write alone is tested.
    for (const bool readsFail : {true, false}) {
        auto storage = std::make_shared<MemorySecureStorage>();
        storage->setFailReads(readsFail);
        storage->setFailWrites(true);
        SecureSecurityEventStore store(storage);
        const QString first = runTask(store.deviceId());
        EXPECT_TRUE(looksLikeUuid(first));
        EXPECT_EQ(runTask(store.deviceId()), first);
        // A second store makes up a different id, which proves that the first one was repeated
        // from memory.
        EXPECT_NE(runTask(SecureSecurityEventStore(storage).deviceId()), first);
    }
}

} // namespace
} // namespace orvane
