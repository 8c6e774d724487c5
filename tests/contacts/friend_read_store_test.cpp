#include "contacts/friend_read_store.h"

#include "platform/memory_secure_storage.h"
#include "platform/store_key.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(FriendReadStoreTest, DecodesOnlyPositiveWholeNumbers)
{
    EXPECT_EQ(decodeFriendRead(QStringLiteral(R"({"seen":[3,"4",5.0,-1,2.5]})")), (QSet<qint64>{3, 5}));
    EXPECT_TRUE(decodeFriendRead(QStringLiteral("not json")).isEmpty());
    EXPECT_TRUE(decodeFriendRead(QStringLiteral(R"({"seen":7})")).isEmpty());
    EXPECT_TRUE(decodeFriendRead(QStringLiteral("[1,2]")).isEmpty());
    EXPECT_TRUE(decodeFriendRead(std::nullopt).isEmpty());
}

TEST(FriendReadStoreTest, WritesTheNewest200IdsAscendingUnderTheAccountsKey)
{
    EXPECT_EQ(encodeFriendRead({12, 7}), QStringLiteral(R"({"seen":[7,12]})"));

    auto storage = std::make_shared<MemorySecureStorage>();
    const std::shared_ptr<FriendReadStore> store = createFriendReadStore(storage);
    QSet<qint64> ids;
    for (qint64 id = 1; id <= 250; ++id)
        ids.insert(id);
    test::runTask(store->save(QStringLiteral("ov1"), ids));

    const QString key = storeKey(QStringLiteral("friend_read")) + QStringLiteral(".ov1");
    EXPECT_EQ(friendReadStorageKey(QStringLiteral("ov1")), key);
    ASSERT_TRUE(storage->values().contains(key));
    const QSet<qint64> loaded = test::runTask(store->load(QStringLiteral("ov1")));
    EXPECT_EQ(loaded.size(), 200);
    EXPECT_FALSE(loaded.contains(50));
    EXPECT_TRUE(loaded.contains(51));
    EXPECT_TRUE(loaded.contains(250));
    EXPECT_TRUE(test::runTask(store->load(QStringLiteral("ov2"))).isEmpty());
}

TEST(FriendReadStoreTest, ABrokenStorageReadsEmptyAndSwallowsWrites)
{
    auto storage = std::make_shared<MemorySecureStorage>();
    const std::shared_ptr<FriendReadStore> store = createFriendReadStore(storage);
    test::runTask(store->save(QStringLiteral("ov1"), {4}));
    storage->setFailReads(true);
    storage->setFailWrites(true);
    EXPECT_TRUE(test::runTask(store->load(QStringLiteral("ov1"))).isEmpty());
    EXPECT_NO_THROW(test::runTask(store->save(QStringLiteral("ov1"), {5})));
}

TEST(FriendReadStoreTest, SavesStartedTogetherLandInOrder)
{
    auto storage = std::make_shared<MemorySecureStorage>();
    const std::shared_ptr<FriendReadStore> store = createFriendReadStore(storage);
    test::Started<void> first(store->save(QStringLiteral("ov1"), {1}));
    test::Started<void> second(store->save(QStringLiteral("ov1"), {1, 2}));
    ASSERT_TRUE(first.waitDone());
    ASSERT_TRUE(second.waitDone());
    EXPECT_EQ(test::runTask(store->load(QStringLiteral("ov1"))), (QSet<qint64>{1, 2}));
}

} // namespace
} // namespace orvane
