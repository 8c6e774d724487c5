/*
 * Checks how the peers whose friend requests have ended are kept per account. A set of ids is
 * encoded to one comma-separated string and decoded again, with invalid ids dropped in both
 * directions, and the store writes that string under a key made from the account.
 */
#include "contacts/friend_consent_store.h"

#include "platform/memory_secure_storage.h"
#include "platform/store_key.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(FriendConsentStoreTest, KeepsOnlyValidPeersSortedByCodeUnit)
{
    EXPECT_EQ(decodeConsentAccids(QStringLiteral("u1, ,bad peer!,u2")), (QSet<QString>{"u1", "u2"}));
    EXPECT_TRUE(decodeConsentAccids(QStringLiteral("  ")).isEmpty());
    EXPECT_TRUE(decodeConsentAccids(std::nullopt).isEmpty());
    // Ids are trimmed and sorted as text, not as numbers: u10 comes before u2 because "1" is below
    // "2".
    EXPECT_EQ(encodeConsentAccids({"u2", "u10", " a.b:c@d-e_f "}), QStringLiteral("a.b:c@d-e_f,u10,u2"));

    // The length limit is inclusive: 128 characters pass and 129 do not. An overlong id is skipped
    // alone, and its neighbour u1 survives.
    const QString longest(128, QLatin1Char('x'));
    const QString tooLong(129, QLatin1Char('x'));
    EXPECT_TRUE(isConsentAccid(longest));
    EXPECT_FALSE(isConsentAccid(tooLong));
    EXPECT_EQ(encodeConsentAccids({tooLong, "u1"}), QStringLiteral("u1"));
    EXPECT_EQ(decodeConsentAccids(tooLong + QStringLiteral(",u1")), QSet<QString>{"u1"});
}

TEST(FriendConsentStoreTest, EachAccountHasItsKeyAndNoAccountIsTheGuest)
{
    const QString prefix = storeKey(QStringLiteral("friend_consent"));
    EXPECT_EQ(friendConsentKeyPrefix(), prefix);
    EXPECT_EQ(friendConsentStorageKey(QStringLiteral("ov1")), prefix + QStringLiteral(".ov1"));
    EXPECT_EQ(friendConsentStorageKey(QString()), prefix + QStringLiteral(".guest"));
    EXPECT_EQ(friendConsentStorageKey(std::nullopt), prefix + QStringLiteral(".guest"));

    auto storage = std::make_shared<MemorySecureStorage>();
    const auto store = createFriendConsentEndStore(storage);
    test::runTask(store->save(QStringLiteral("ov1"), {"u2", "u10"}));
    // Saved with no account and read back below with an empty one: both forms must lead to the
    // guest key. An account without an entry, such as ov2, loads as an empty set.
    test::runTask(store->save(std::nullopt, {"u3"}));
    EXPECT_EQ(storage->values().value(prefix + QStringLiteral(".ov1")), QStringLiteral("u10,u2"));
    EXPECT_EQ(storage->values().value(prefix + QStringLiteral(".guest")), QStringLiteral("u3"));
    EXPECT_EQ(test::runTask(store->load(QStringLiteral("ov1"))), (QSet<QString>{"u2", "u10"}));
    EXPECT_EQ(test::runTask(store->load(QString())), QSet<QString>{"u3"});
    EXPECT_TRUE(test::runTask(store->load(QStringLiteral("ov2"))).isEmpty());

    // A failed read has to come out as an exception; returned as an empty set, it would look like
    // an account with no ended requests.
    storage->setFailReads(true);
    EXPECT_ANY_THROW(test::runTask(store->load(QStringLiteral("ov1")))) << "the watch falls back to memory on this";
}

} // namespace
} // namespace orvane
