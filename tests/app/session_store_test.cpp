/*
 * Checks the session store from its text formats up to whole operations. The first tests pin how a
 * session and the saved account list are parsed and written; the fixture tests then seed an
 * in-memory storage, run store operations on it and compare the raw keys left behind. Three kinds
 * of state have to agree after each operation: one session text per account, the ordered account
 * list and the mark of the active account. Later tests damage values or make the storage fail, to
 * separate the failures that are absorbed from those the caller sees.
 */
#include "app/session/session_edits.h"
#include "app/session/session_store.h"
#include "platform/memory_secure_storage.h"
#include "platform/store_key.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

QString storedSessionText(const QString &accid, const QString &token, const QString &email = QString())
{
    // An empty email is turned into no email, so the encoder leaves the key out. Expected values
    // in the store tests come from this same encoder, which is why its literal text has a test of
    // its own.
    return encodeStoredSession({accid, token, email.isEmpty() ? std::nullopt : std::optional<QString>(email)});
}

const QString kAccountA = QStringLiteral("A");
const QString kAccountB = QStringLiteral("B");

class SessionStoreTest : public ::testing::Test
{
protected:
    // Replaces the storage object itself, so it has to run before store(); a store made earlier
    // was given the previous one.
    void seed(QMap<QString, QString> values) { storage = std::make_shared<MemorySecureStorage>(std::move(values)); }
    // Makes a new store on each call over the same storage. Tests that run several operations in
    // one store keep the result in a local.
    std::shared_ptr<AccountSessionStore> store() { return createSessionStore(storage); }

    QStringList listed() const
    {
        QStringList ids;
        for (const AccountInfo &account : decodeSavedAccounts(storage->values().value(sessionAccountsKey())))
            ids.append(account.accid);
        return ids;
    }
    std::optional<QString> value(const QString &key) const
    {
        // Keeps a missing key apart from a key that holds an empty string, which value() on the
        // map alone would not.
        return storage->values().contains(key) ? std::optional<QString>(storage->values().value(key)) : std::nullopt;
    }

    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
};

TEST(StoredSession, ParseAcceptsOnlyTextAccidAndToken)
{
    // The accid and the token must both be JSON strings, though they may be empty. The email is
    // optional and never fails the parse: an empty one or a number such as 7 is read as no email.
    const struct
    {
        const char *text;
        std::optional<SessionInfo> session;
    } cases[] = {
        {R"({"accid":"A","token":"t","email":"a@x.cn"})", SessionInfo{kAccountA, QStringLiteral("t"), QStringLiteral("a@x.cn")}},
        {R"({"accid":"","token":""})", SessionInfo{QString(), QString(), std::nullopt}},
        {R"({"accid":"A","token":"t","email":""})", SessionInfo{kAccountA, QStringLiteral("t"), std::nullopt}},
        {R"({"accid":"A","token":"t","email":7})", SessionInfo{kAccountA, QStringLiteral("t"), std::nullopt}},
        {R"({"accid":"A","token":12345})", std::nullopt},
        {R"({"accid":"A"})", std::nullopt},
        {R"({"accid":1,"token":"t"})", std::nullopt},
        {R"(["A","t"])", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseStoredSession(QString::fromUtf8(c.text)), c.session) << c.text;
    EXPECT_EQ(parseStoredSession(std::nullopt), std::nullopt);
}

TEST(StoredSession, WritesKeysInOrderAndEmailOnlyWhenSet)
{
    // The order is part of the format: token comes before email, whereas a QJsonObject would sort
    // its keys and write email first.
    EXPECT_EQ(storedSessionText(kAccountA, QStringLiteral("t"), QStringLiteral("a@x.cn")),
              QStringLiteral(R"({"accid":"A","token":"t","email":"a@x.cn"})"));
    EXPECT_EQ(storedSessionText(kAccountA, QStringLiteral("t")), QStringLiteral(R"({"accid":"A","token":"t"})"));
}

TEST(SavedAccounts, DecodeSkipsWhatIsNotAnAccount)
{
    // Bad entries are skipped one by one instead of failing the list. In the last row five of the
    // six entries have no usable accid; only B remains, and of its fields the empty email and the
    // numeric nickname become unset while the avatar is kept.
    const struct
    {
        const char *text;
        QList<AccountInfo> accounts;
    } cases[] = {
        {R"({"accid":"A"})", {}},
        {"[", {}},
        {"", {}},
        {R"([1,"A",{"accid":""},{"accid":5},{"email":"x"},{"accid":"B","email":"","nickname":3,"avatar_url":"u"}])",
         {{kAccountB, std::nullopt, std::nullopt, QStringLiteral("u")}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeSavedAccounts(QString::fromUtf8(c.text)), c.accounts) << c.text;
}

TEST_F(SessionStoreTest, LegacySessionMovesToItsOwnKeyOnFirstUse)
{
    // Only the old key exists at the start, so a single load() has to write the session under its
    // own key, list the account, mark it active and remove the old key.
    seed({{sessionLegacyKey(), storedSessionText(kAccountA, QStringLiteral("tA"), QStringLiteral("a@x.cn"))}});
    const auto loaded = test::runTask(store()->load());
    EXPECT_EQ(loaded, (SessionInfo{kAccountA, QStringLiteral("tA"), QStringLiteral("a@x.cn")}));
    EXPECT_EQ(value(sessionKeyOf(kAccountA)), storedSessionText(kAccountA, QStringLiteral("tA"), QStringLiteral("a@x.cn")));
    EXPECT_EQ(listed(), QStringList{kAccountA});
    EXPECT_EQ(value(sessionActiveKey()), kAccountA);
    EXPECT_EQ(value(sessionLegacyKey()), std::nullopt);
}

TEST_F(SessionStoreTest, LegacySessionNeverOverwritesNewerState)
{
    // A already has a newer session under its own key and B is active, so the move may replace
    // neither. What it still does is list A, which no list mentioned, and delete the old key.
    seed({{sessionLegacyKey(), storedSessionText(kAccountA, QStringLiteral("old"))},
          {sessionKeyOf(kAccountA), storedSessionText(kAccountA, QStringLiteral("new"))},
          {sessionActiveKey(), kAccountB},
          {sessionKeyOf(kAccountB), storedSessionText(kAccountB, QStringLiteral("tB"))}});
    EXPECT_EQ(test::runTask(store()->load())->accid, kAccountB);
    EXPECT_EQ(value(sessionKeyOf(kAccountA)), storedSessionText(kAccountA, QStringLiteral("new")));
    EXPECT_EQ(listed(), QStringList{kAccountA});
    EXPECT_EQ(value(sessionLegacyKey()), std::nullopt);
}

TEST_F(SessionStoreTest, LegacyTextThatIsNotJsonIsOnlyDeleted)
{
    const QString other = storeKey(QStringLiteral("other"));
    seed({{sessionLegacyKey(), QStringLiteral("{broken")}, {other, QStringLiteral("kept")}});
    EXPECT_EQ(test::runTask(store()->load()), std::nullopt);
    // Comparing the whole map also shows that no account list and no active mark were created from
    // the broken text.
    EXPECT_EQ(storage->values(), (QMap<QString, QString>{{other, QStringLiteral("kept")}}));
}

TEST_F(SessionStoreTest, SavedAccountsComeMostRecentFirst)
{
    auto sessions = store();
    test::runTask(sessions->save({kAccountA, QStringLiteral("tA"), QStringLiteral("a@x.cn")}));
    test::runTask(sessions->save({kAccountB, QStringLiteral("tB"), std::nullopt}));
    // A was saved first and B second, so B leads the list; A's own session text is unchanged by
    // the later save.
    EXPECT_EQ(listed(), (QStringList{kAccountB, kAccountA}));
    EXPECT_EQ(value(sessionActiveKey()), kAccountB);
    EXPECT_EQ(value(sessionKeyOf(kAccountA)), storedSessionText(kAccountA, QStringLiteral("tA"), QStringLiteral("a@x.cn")));
    EXPECT_EQ(test::runTask(sessions->load())->token, QStringLiteral("tB"));
    EXPECT_EQ(test::runTask(sessions->accounts()).size(), 2);
}

TEST_F(SessionStoreTest, ResaveWithoutEmailKeepsTheAccountsFace)
{
    auto sessions = store();
    test::runTask(sessions->save({kAccountA, QStringLiteral("t1"), QStringLiteral("a@x.cn")}));
    // The picture comes before the name in the arguments, and the surrounding blanks are trimmed
    // before storing: " Ann " is read back as "Ann".
    test::runTask(sessions->rememberFace(kAccountA, QStringLiteral(" https://x/a.png "), QStringLiteral(" Ann ")));
    test::runTask(sessions->save({kAccountB, QStringLiteral("tB"), std::nullopt}));
    // Saving B put A in second place, so this save must move A to the front without listing it
    // twice. The list entry keeps its email, name and picture, while the session text is rewritten
    // without an email.
    test::runTask(sessions->save({kAccountA, QStringLiteral("t2"), std::nullopt}));
    const QList<AccountInfo> accounts = test::runTask(sessions->accounts());
    ASSERT_EQ(accounts.size(), 2);
    EXPECT_EQ(accounts[0], (AccountInfo{kAccountA, QStringLiteral("a@x.cn"), QStringLiteral("Ann"), QStringLiteral("https://x/a.png")}));
    EXPECT_EQ(test::runTask(sessions->load()), (SessionInfo{kAccountA, QStringLiteral("t2"), std::nullopt}));
}

TEST_F(SessionStoreTest, RememberFaceKeepsStoredValuesForBlanksAndSkipsUnknownAccounts)
{
    auto sessions = store();
    test::runTask(sessions->save({kAccountA, QStringLiteral("t"), std::nullopt}));
    test::runTask(sessions->rememberFace(kAccountA, QStringLiteral("u1"), QStringLiteral("Ann")));
    // A blank picture and a null name both mean that nothing new is known, so u1 and Ann stay.
    test::runTask(sessions->rememberFace(kAccountA, QStringLiteral("  "), QString()));
    // B was never saved, so remembering its face must not add it to the list.
    test::runTask(sessions->rememberFace(kAccountB, QStringLiteral("u2"), QStringLiteral("Bob")));
    EXPECT_EQ(test::runTask(sessions->accounts()),
              (QList<AccountInfo>{{kAccountA, std::nullopt, QStringLiteral("Ann"), QStringLiteral("u1")}}));
}

// A active and B saved; each way of forgetting leaves its own part of the store.
TEST_F(SessionStoreTest, ForgettingTable)
{
    enum class Op { clear, removeActive, removeOther, clearTokenActive, clearTokenOther };
    // The active column is used twice: as the expected mark in the storage and as whether load()
    // finds a session. Removing an account takes it off the list, while clearing a token leaves it
    // listed; in both cases the mark goes only if the account was the active one.
    const struct
    {
        Op op;
        bool sessionA, sessionB;
        QStringList listed;
        std::optional<QString> active;
    } cases[] = {
        {Op::clear, false, true, {kAccountB}, std::nullopt},
        {Op::removeActive, false, true, {kAccountB}, std::nullopt},
        {Op::removeOther, true, false, {kAccountA}, kAccountA},
        {Op::clearTokenActive, false, true, {kAccountA, kAccountB}, std::nullopt},
        {Op::clearTokenOther, true, false, {kAccountA, kAccountB}, kAccountA},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.op));
        // Each row starts from a new storage, so what one way of forgetting removed cannot affect
        // the next row.
        storage = std::make_shared<MemorySecureStorage>();
        auto sessions = store();
        // B goes first so that A ends up active and the list reads A, B.
        test::runTask(sessions->save({kAccountB, QStringLiteral("tB"), std::nullopt}));
        test::runTask(sessions->save({kAccountA, QStringLiteral("tA"), std::nullopt}));
        switch (c.op) {
        case Op::clear:
            test::runTask(sessions->clear());
            break;
        case Op::removeActive:
            test::runTask(sessions->removeAccount(kAccountA));
            break;
        case Op::removeOther:
            test::runTask(sessions->removeAccount(kAccountB));
            break;
        case Op::clearTokenActive:
            // Without an argument the token of the active account is cleared, here A.
            test::runTask(sessions->clearToken());
            break;
        case Op::clearTokenOther:
            test::runTask(sessions->clearToken(kAccountB));
            break;
        }
        EXPECT_EQ(value(sessionKeyOf(kAccountA)).has_value(), c.sessionA);
        EXPECT_EQ(value(sessionKeyOf(kAccountB)).has_value(), c.sessionB);
        EXPECT_EQ(listed(), c.listed);
        EXPECT_EQ(value(sessionActiveKey()), c.active);
        EXPECT_EQ(test::runTask(sessions->load()).has_value(), c.active.has_value());
    }
}

TEST_F(SessionStoreTest, DamagedValuesNeverFailAnOperation)
{
    // Two values are damaged in different ways: the list is an object instead of an array, and the
    // session that the active mark points to has a number as its token.
    seed({{sessionAccountsKey(), QStringLiteral(R"({"accid":"A"})")},
          {sessionActiveKey(), kAccountA},
          {sessionKeyOf(kAccountA), QStringLiteral(R"({"accid":"A","token":12345})")}});
    auto sessions = store();
    EXPECT_EQ(test::runTask(sessions->load()), std::nullopt);
    EXPECT_TRUE(test::runTask(sessions->accounts()).isEmpty());
    test::runTask(sessions->save({kAccountB, QStringLiteral("tB"), std::nullopt}));
    EXPECT_EQ(listed(), QStringList{kAccountB}); // the bad list is replaced
}

TEST_F(SessionStoreTest, ReadFailuresLoadNothingButWriteFailuresReachTheCaller)
{
    auto sessions = store();
    test::runTask(sessions->save({kAccountA, QStringLiteral("tA"), std::nullopt}));
    // Failed reads look like an empty store to load() and accounts(), but clear() has to report
    // the failure, since the caller would otherwise take the account as forgotten.
    storage->setFailReads(true);
    EXPECT_EQ(test::runTask(sessions->load()), std::nullopt);
    EXPECT_TRUE(test::runTask(sessions->accounts()).isEmpty());
    EXPECT_THROW(test::runTask(sessions->clear()), SecureStorageFailure);
    storage->setFailReads(false);
    // Reads work again by now, so the exception from save() can only come from the writes.
    storage->setFailWrites(true);
    EXPECT_THROW(test::runTask(sessions->save({kAccountB, QStringLiteral("tB"), std::nullopt})), SecureStorageFailure);
    storage->setFailWrites(false);
    EXPECT_EQ(test::runTask(sessions->load())->accid, kAccountA); // nothing of the failed save landed
}

} // namespace
} // namespace orvane
