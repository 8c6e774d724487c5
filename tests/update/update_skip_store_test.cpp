#include "platform/memory_secure_storage.h"
#include "read_gated_storage.h"
#include "run_task.h"
#include "update/update_skip_store.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::ReadGatedStorage;

TEST(UpdateSkipStore, KeysCarryNoBrandPrefix)
{
    EXPECT_EQ(updateSkipKey(QStringLiteral("beta")), QStringLiteral("update.skip.beta"));
    EXPECT_EQ(kUpdateLockFloorKey, QStringLiteral("update.lock_floor"));
}

TEST(UpdateSkipStore, HydratesWritesAndDeletes)
{
    auto storage = std::make_shared<MemorySecureStorage>(QMap<QString, QString>{
        {QStringLiteral("update.skip.beta"), QStringLiteral("1.0.10")},
        {QStringLiteral("update.skip.stable"), QStringLiteral("1.0.11")},
        {QStringLiteral("update.lock_floor"), QStringLiteral("1.1.0")}});
    IoUpdateSkipStore store(QStringLiteral("beta"), storage);
    test::runTask(store.hydrate());
    EXPECT_EQ(store.skippedVersion(), QStringLiteral("1.0.10"));
    EXPECT_EQ(store.lockFloor(), QStringLiteral("1.1.0"));

    store.saveSkippedVersion(QStringLiteral("1.0.12"));
    store.saveLockFloor(std::nullopt);
    // The memory copy changes at once, the storage once the queued writes ran.
    EXPECT_EQ(store.skippedVersion(), QStringLiteral("1.0.12"));
    EXPECT_FALSE(store.lockFloor());
    test::runTask(store.settled());
    EXPECT_EQ(storage->values().value(QStringLiteral("update.skip.beta")), QStringLiteral("1.0.12"));
    EXPECT_FALSE(storage->values().contains(QStringLiteral("update.lock_floor")));
    EXPECT_EQ(storage->values().value(QStringLiteral("update.skip.stable")), QStringLiteral("1.0.11"));
}

TEST(UpdateSkipStore, StorageFailuresAreSwallowed)
{
    auto storage = std::make_shared<MemorySecureStorage>(
        QMap<QString, QString>{{QStringLiteral("update.lock_floor"), QStringLiteral("1.1.0")}});
    storage->setFailReads(true);
    storage->setFailWrites(true);
    IoUpdateSkipStore store(QStringLiteral("beta"), storage);
    test::runTask(store.hydrate());
    EXPECT_FALSE(store.lockFloor());
    store.saveLockFloor(QStringLiteral("2.0.0"));
    EXPECT_NO_THROW(test::runTask(store.settled()));
    EXPECT_EQ(store.lockFloor(), QStringLiteral("2.0.0"));
}

TEST(UpdateSkipStore, AValueSavedDuringHydrateIsNotUndoneByIt)
{
    auto storage = std::make_shared<ReadGatedStorage>(
        QMap<QString, QString>{{QStringLiteral("update.skip.beta"), QStringLiteral("1.0.10")}});
    IoUpdateSkipStore store(QStringLiteral("beta"), storage);
    test::Started<void> hydrate(store.hydrate());
    store.saveSkippedVersion(QStringLiteral("1.0.11"));
    storage->open();
    ASSERT_TRUE(hydrate.waitDone());
    EXPECT_EQ(store.skippedVersion(), QStringLiteral("1.0.11"));
}

} // namespace
} // namespace orvane
