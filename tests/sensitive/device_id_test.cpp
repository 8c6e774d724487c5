/*
 * Tests how a device gets a stable id: a usable machine id is hashed, and otherwise the stored
 * anonymous id is taken. The resolver receives the event store and a function that yields the
 * machine id, so most tests can supply both and need nothing from the host. The last test uses the
 * real machine id and adapts its check to what the host offers.
 */
#include "platform/memory_secure_storage.h"
#include "run_task.h"
#include "sensitive/device_id.h"
#include "sensitive/security_event_store.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace orvane {
namespace {

using test::runTask;

const QString kAnonId = QStringLiteral("anon-1");

// The store is seeded with a known anonymous id, so a fallback shows up as exactly that value and
// cannot be mistaken for a hash.
QString resolveWith(QByteArray machineId, QString storedAnon = kAnonId)
{
    auto storage = std::make_shared<MemorySecureStorage>(QMap<QString, QString>{{anonDeviceIdKey(), storedAnon}});
    return runTask(resolveStableDeviceId(std::make_shared<SecureSecurityEventStore>(storage),
                                         [machineId] { return machineId; }));
}

TEST(ResolveStableDeviceId, UsesTheHashedMachineIdOrFallsBackToTheAnonymousId)
{
    struct Case
    {
        QByteArray machineId;
        std::optional<QString> hashedFrom; // none: the anonymous id
    };
    const QString inner = QStringLiteral("ABC-DEF-123");
    // Whitespace and braces come off before the check: "  { ABC-DEF-123 }\n" hashes like the bare
    // id. A length of 128 is still accepted and 129 is not. An id with nothing left after trimming
    // is refused, as is one particular id, with or without braces.
    const std::vector<Case> cases = {
        {"ABC-DEF-123", inner},
        {"{ABC-DEF-123}", inner},
        {"  { ABC-DEF-123 }\n", inner},
        {"x", QStringLiteral("x")},
        {QByteArray(128, 'm'), QString(128, QLatin1Char('m'))},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"{}", std::nullopt},
        {"{ }", std::nullopt},
        {"9774d56d682e549c", std::nullopt},
        {"{9774d56d682e549c}", std::nullopt},
        {QByteArray(129, 'm'), std::nullopt},
    };
    for (const Case &c : cases) {
        const QString expected = c.hashedFrom ? hashedMachineId(*c.hashedFrom) : kAnonId;
        EXPECT_EQ(resolveWith(c.machineId), expected) << c.machineId.toStdString();
    }
}

// An exception from the machine id function must not reach the caller; it leads to the same
// fallback as an empty id.
TEST(ResolveStableDeviceId, AFailingMachineIdCountsAsNone)
{
    auto storage = std::make_shared<MemorySecureStorage>(QMap<QString, QString>{{anonDeviceIdKey(), kAnonId}});
    const QString id = runTask(resolveStableDeviceId(std::make_shared<SecureSecurityEventStore>(storage),
                                                     []() -> QByteArray { throw std::runtime_error("no id"); }));
    EXPECT_EQ(id, kAnonId);
}

TEST(ResolveStableDeviceId, WithoutAnyIdAnswersEmpty)
{
    EXPECT_EQ(runTask(resolveStableDeviceId(nullptr, [] { return QByteArray(); })), QString());
}

TEST(HashedMachineId, IsStableKeyedAndNeverTheRawId)
{
    // A known answer: the id a server has already seen must not change between versions.
    EXPECT_EQ(hashedMachineId(QStringLiteral("ABC-DEF-123")),
              QStringLiteral("babd308960d0027b042eae509d0d790f63abdab5a5c98277477c5b7ece8cfc20"));
    // The raw id here is 64 hex digits, already the shape of a digest. It shows that hashing is
    // not skipped for input that looks hashed.
    const QString raw = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    EXPECT_NE(hashedMachineId(raw), raw);
    EXPECT_NE(hashedMachineId(QStringLiteral("a")), hashedMachineId(QStringLiteral("b")));
    EXPECT_EQ(resolveWith(raw.toLatin1()).size(), 64);
    EXPECT_NE(resolveWith(raw.toLatin1()), raw);
}

// The storage starts empty, yet the resolver must still produce an id. Which one depends on the
// host, so the exact value is compared only where a usable machine id exists.
TEST(ResolveStableDeviceId, SystemMachineIdIsHashedWhenThereIsOne)
{
    const QString id = runTask(resolveStableDeviceId(
        std::make_shared<SecureSecurityEventStore>(std::make_shared<MemorySecureStorage>())));
    EXPECT_FALSE(id.isEmpty());
    if (const auto usable = usableMachineId(QString::fromUtf8(systemMachineId()))) {
        EXPECT_EQ(id, hashedMachineId(*usable));
    }
}

} // namespace
} // namespace orvane
