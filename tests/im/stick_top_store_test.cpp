/*
 * Checks the text form of a set of 64-bit ids and the stores that keep one such set per account.
 * The storage-backed store saves the encoded text under a key built from the account id and
 * decodes it on load, so its tests compare the raw stored value with the loaded set. The in-memory
 * store is checked for keeping its set apart from the caller's.
 */
#include "im/stores/stick_top_store.h"

#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(StickTopIds, EncodeInNumericOrder)
{
    // Sorted as numbers: as text, 100 and 12 would come before 3.
    EXPECT_EQ(encodeStickTopIds({12, 3, 100, 7}), QStringLiteral("3,7,12,100"));
    EXPECT_EQ(encodeStickTopIds({}), QString());
}

TEST(StickTopIds, DecodeSkipsJunkPieces)
{
    // A piece must parse whole once trimmed, so "7x" is dropped while its neighbours stay, and the
    // second 3 merges into the set. A number past the qint64 maximum is dropped too, not wrapped
    // to another id.
    const struct
    {
        std::optional<QString> text;
        QSet<qint64> ids;
    } cases[] = {
        {QStringLiteral(" 3 , 12,,abc,3, 7x ,9"), {3, 12, 9}},
        {QStringLiteral("3,12"), {3, 12}},
        {QStringLiteral("   "), {}},
        {QString(), {}},
        {std::nullopt, {}},
        {QStringLiteral(",,,"), {}},
        {QStringLiteral("9223372036854775807,99999999999999999999"), {9223372036854775807LL}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeStickTopIds(c.text), c.ids) << c.text.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(IoStickTopStore, SavesAndLoadsPerAccountWithGuestForNobody)
{
    auto storage = std::make_shared<MemorySecureStorage>();
    auto store = createStickTopStore(storage);
    test::runTask(store->save(QStringLiteral("u1"), {12, 3}));
    test::runTask(store->save(QString(), {5}));
    EXPECT_EQ(storage->values().value(stickTopStorageKey(QStringLiteral("u1"))), QStringLiteral("3,12"));
    EXPECT_TRUE(stickTopStorageKey(QString()).endsWith(QStringLiteral(".stick_top.guest")));
    EXPECT_EQ(storage->values().value(stickTopStorageKey(QString())), QStringLiteral("5"));
    EXPECT_EQ(test::runTask(store->load(QStringLiteral("u1"))), (QSet<qint64>{3, 12}));
    EXPECT_EQ(test::runTask(store->load(QStringLiteral("u2"))), QSet<qint64>{});

    test::runTask(store->save(QStringLiteral("u1"), {}));
    EXPECT_EQ(storage->values().value(stickTopStorageKey(QStringLiteral("u1"))), QString()); // kept, empty
    EXPECT_EQ(test::runTask(store->load(QStringLiteral("u1"))), QSet<qint64>{});
}

TEST(IoStickTopStore, StorageFailuresNeverReachTheCaller)
{
    auto storage = std::make_shared<MemorySecureStorage>();
    auto store = createStickTopStore(storage);
    test::runTask(store->save(QStringLiteral("u1"), {1}));
    // Failures start after one good save, so the empty set below comes from the failed read.
    storage->setFailReads(true);
    storage->setFailWrites(true);
    EXPECT_EQ(test::runTask(store->load(QStringLiteral("u1"))), QSet<qint64>{});
    EXPECT_NO_THROW(test::runTask(store->save(QStringLiteral("u1"), {2})));
}

TEST(MemoryStickTopStore, HandsOutCopies)
{
    MemoryStickTopStore store;
    QSet<qint64> ids{1, 2};
    // A blank account id and an empty one share an entry.
    test::runTask(store.save(QStringLiteral(" "), ids));
    ids.insert(3);
    QSet<qint64> loaded = test::runTask(store.load(QString()));
    EXPECT_EQ(loaded, (QSet<qint64>{1, 2}));
    loaded.insert(4);
    EXPECT_EQ(test::runTask(store.load(QString())), (QSet<qint64>{1, 2}));
}

} // namespace
} // namespace orvane
