/*
 * Checks how a conversation's alert switches, its clear watermark and the recall notice switch
 * become stored strings and are read back. The fixture supplies an in-memory storage that tests
 * fill through one store, inspect as a raw map and read through another, so that an answer can't
 * come from the first store's memory. Failing, damaged and late storage are played by its failure
 * flags, by an edited copy of its values and by a gated storage.
 */
#include "chat/chat_alert_store.h"
#include "chat/chat_clear_store.h"
#include "chat/chat_recall_notice_store.h"
#include "core/records/conversation_summary.h"
#include "platform/memory_secure_storage.h"
#include "read_gated_storage.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

struct AlertDecodeCase
{
    std::optional<QString> stored;
    ChatAlertPrefs prefs;
};

// A position that is absent falls back to on: "0" alone gives {false, true}, since only the first
// switch was stored. Words in place of digits and an absent value give both on, so damaged text
// never silences a conversation.
TEST(ChatAlertPrefsTest, DecodesEachPositionAndReadsAnythingElseAsOn)
{
    const QList<AlertDecodeCase> cases{
        {QStringLiteral("0,1"), {false, true}},
        {QStringLiteral("1,0"), {true, false}},
        {QStringLiteral("0,0"), {false, false}},
        {QStringLiteral("1"), {true, true}},
        {QStringLiteral("0"), {false, true}},
        {QStringLiteral("off,on"), {true, true}},
        {QString(), {true, true}},
        {std::nullopt, {true, true}},
    };
    for (const AlertDecodeCase &c : cases) {
        const ChatAlertPrefs prefs = decodeChatAlertPrefs(c.stored);
        EXPECT_EQ(prefs, c.prefs) << c.stored.value_or(QStringLiteral("<none>")).toStdString();
    }
    EXPECT_EQ(encodeChatAlertPrefs({true, false}), QStringLiteral("1,0"));
    EXPECT_EQ(encodeChatAlertPrefs({false, true}), QStringLiteral("0,1"));
}

TEST(ChatAlertPrefsTest, AMutedConversationNeverPlaysItsSound)
{
    // The first argument is the mute flag, which overrides a sound switch that is on. Without it
    // the first switch of the pair decides, whatever the second says.
    EXPECT_FALSE(decideChatAlert(true, {true, true}).playSound);
    EXPECT_TRUE(decideChatAlert(false, {true, false}).playSound);
    EXPECT_FALSE(decideChatAlert(false, {false, true}).playSound);
}

class ChatStoreTest : public ::testing::Test
{
protected:
    // The one stored key whose name ends with the suffix; empty when there is none or several.
    QString keyEndingWith(const QString &suffix) const
    {
        // Gathers every hit instead of stopping at the first, so an unexpected second key fails
        // the caller's check rather than being picked by chance.
        QStringList hits;
        for (auto it = storage->values().cbegin(); it != storage->values().cend(); ++it)
            if (it.key().endsWith(suffix))
                hits.append(it.key());
        return hits.size() == 1 ? hits.first() : QString();
    }

    // New for each test, because gtest builds a fixture object per test; shared, because several
    // stores work over the same values.
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
};

TEST_F(ChatStoreTest, AlertsOfAnEmptyAccountAreFiledUnderGuest)
{
    ChatAlertStore store(storage);
    runTask(store.save(QString(), QStringLiteral("core:7"), {false, true}));
    const QString key = keyEndingWith(QStringLiteral(".chat_alert.guest.core:7"));
    ASSERT_FALSE(key.isEmpty());
    EXPECT_EQ(storage->values().value(key), QStringLiteral("0,1"));

    // A second store over the same storage reads it back; forget removes it.
    ChatAlertStore again(storage);
    // The parentheses around the expected value are needed: the macro would otherwise split its
    // arguments at the comma inside the braces.
    EXPECT_EQ(runTask(again.load(QString(), QStringLiteral("core:7"))), (ChatAlertPrefs{false, true}));
    runTask(again.forget(QString(), QStringLiteral("core:7")));
    EXPECT_TRUE(keyEndingWith(QStringLiteral(".chat_alert.guest.core:7")).isEmpty());
}

TEST_F(ChatStoreTest, AFailedAlertReadAnswersBothOnAndIsNotRemembered)
{
    ChatAlertStore store(storage);
    // A temporary store does the saving, so the store under test holds nothing in memory and its
    // first load has to go to the failing storage.
    runTask(ChatAlertStore(storage).save(QStringLiteral("u1"), QStringLiteral("friend_request"), {false, false}));
    storage->setFailReads(true);
    EXPECT_EQ(runTask(store.load(QStringLiteral("u1"), QStringLiteral("friend_request"))), (ChatAlertPrefs{}));
    storage->setFailReads(false);
    // Had the fallback been remembered, this load would answer both on although storage can be
    // read again.
    EXPECT_EQ(runTask(store.load(QStringLiteral("u1"), QStringLiteral("friend_request"))),
              (ChatAlertPrefs{false, false}));
}

TEST_F(ChatStoreTest, AWatermarkBefore1970IsStoredAsNegativeMillisecondsRoundedDown)
{
    ChatClearStore store(storage);
    // Marks are in microseconds and stored in milliseconds: -1500 is -1.5 ms, which rounds down to
    // -2, where plain integer division would give -1. The marking store itself keeps the exact
    // -1500.
    runTask(store.mark(QStringLiteral("u1"), QStringLiteral("core:7"), -1500));
    EXPECT_EQ(storage->values().value(keyEndingWith(QStringLiteral(".chat_cleared.u1.core:7"))), QStringLiteral("-2"));
    EXPECT_EQ(store.clearedAt(QStringLiteral("u1"), QStringLiteral("core:7")), -1500);

    // Marking again replaces the value under the same key, and the last 999 microseconds are
    // dropped from the stored text.
    runTask(store.mark(QStringLiteral("u1"), QStringLiteral("core:7"), 1'700'000'000'123'999));
    EXPECT_EQ(storage->values().value(keyEndingWith(QStringLiteral(".chat_cleared.u1.core:7"))),
              QStringLiteral("1700000000123"));
}

TEST_F(ChatStoreTest, AWatermarkIsReadOnceIntoMemoryAndAnUnparsableOneIsNone)
{
    runTask(ChatClearStore(storage).mark(QStringLiteral("u1"), QStringLiteral("a|1|b"), 1'700'000'000'000'000));
    runTask(ChatClearStore(storage).mark(QStringLiteral("u1"), QStringLiteral("core:8"), 0));
    // The edit goes into a copy that seeds a second storage. The key is still looked up in the
    // original, which holds the same keys.
    QMap<QString, QString> values = storage->values();
    values[keyEndingWith(QStringLiteral(".core:8"))] = QStringLiteral("yesterday");
    auto damaged = std::make_shared<MemorySecureStorage>(values);

    ChatClearStore store(damaged);
    EXPECT_EQ(store.clearedAt(QStringLiteral("u1"), QStringLiteral("a|1|b")), std::nullopt) << "memory only";
    runTask(store.load(QStringLiteral("u1"), QStringLiteral("a|1|b")));
    runTask(store.load(QStringLiteral("u1"), QStringLiteral("core:8")));
    EXPECT_EQ(store.clearedAt(QStringLiteral("u1"), QStringLiteral("a|1|b")), 1'700'000'000'000'000);
    EXPECT_EQ(store.clearedAt(QStringLiteral("u1"), QStringLiteral("core:8")), std::nullopt);
    EXPECT_EQ(store.clearedAt(QStringLiteral("u2"), QStringLiteral("a|1|b")), std::nullopt);
}

// The chat page that asked may close, and the store with it in a test: a read that answers
// after the store is gone finishes without touching it.
TEST_F(ChatStoreTest, AWatermarkReadThatAnswersAfterTheStoreIsGoneLeavesItAlone)
{
    runTask(ChatClearStore(storage).mark(QStringLiteral("u1"), QStringLiteral("core:9"), 1'700'000'000'000'000));
    auto gated = std::make_shared<ReadGatedStorage>(storage->values());
    auto store = std::make_unique<ChatClearStore>(gated);
    QCoro::Task<void> loading = store->load(QStringLiteral("u1"), QStringLiteral("core:9"));
    // The store has to go before the gate opens; otherwise the read would finish while its owner
    // still exists and prove nothing. The test passes by reaching its end.
    store.reset();
    gated->open();
    runTask(std::move(loading));
}

TEST(ChatClearKeyTest, AConversationWithoutAnImIdUsesItsCoreId)
{
    ConversationSummary row;
    row.id = 7;
    EXPECT_EQ(chatClearKeyOf(row), QStringLiteral("core:7"));
    row.nimConversationId = QStringLiteral("u1|1|u2");
    EXPECT_EQ(chatClearKeyOf(row), QStringLiteral("u1|1|u2"));
}

struct RecallSwitchCase
{
    std::optional<QString> stored;
    bool show;
};

TEST_F(ChatStoreTest, TheRecallNoticeSwitchReadsOnlyZeroAndOne)
{
    const QList<RecallSwitchCase> cases{
        {QStringLiteral("0"), false},
        {QStringLiteral("1"), true},
        {QStringLiteral("no"), true},
        {std::nullopt, true},
    };
    for (const RecallSwitchCase &c : cases) {
        auto stored = std::make_shared<MemorySecureStorage>();
        // The absent case writes nothing at all, so the store meets a missing key and not an empty
        // value.
        if (c.stored)
            runTask(stored->write(showRecallNoticeKey(), *c.stored));
        ShowRecallNoticeStore store(stored);
        runTask(store.load());
        EXPECT_TRUE(store.loaded());
        EXPECT_EQ(store.show(), c.show) << c.stored.value_or(QStringLiteral("<none>")).toStdString();
    }
}

TEST_F(ChatStoreTest, TheRecallNoticeSwitchSurvivesABrokenStorage)
{
    storage->setFailReads(true);
    storage->setFailWrites(true);
    ShowRecallNoticeStore store(storage);
    int told = 0;
    QObject::connect(&store, &ShowRecallNoticeStore::changed, [&told] { ++told; });
    runTask(store.load());
    EXPECT_TRUE(store.loaded());
    EXPECT_TRUE(store.show());
    runTask(store.setShow(false));
    EXPECT_FALSE(store.show());
    // One signal comes from the load, although its read failed, and one from setShow, whose new
    // value holds in memory although the write failed.
    EXPECT_EQ(told, 2);
}

} // namespace
} // namespace orvane::test
