/*
 * Checks how the ledger keeps read notice ids and official sender names, from stored text up to
 * the shared object. The codec tests turn snapshots into JSON and back, the store test adds load
 * and save failures, and the fixture tests bind the process-wide ledger to accounts over a text
 * storage the tests control. Ledger and sender identity are singletons, so the fixture empties the
 * ledger around each test. Binding has to finish before marks and learned senders are written, and
 * those writes happen on the event loop, so tests turn it before looking at the storage.
 */
#include "contacts/official_cs_identity.h"
#include "core/base/brand.h"
#include "notices/ops/ops_notice_ledger.h"
#include "ops_notice_texts.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMap>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace orvane {
namespace {

using test::OpsNoticeTexts;

// Marking hands back no task to wait on, so tests turn the event loop before counting saves.
// Checks that nothing was written need it too: without these turns a late save would go unseen.
void settle()
{
    // One turn can queue work for the next, so several are run.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

class OpsNoticeLedgerTest : public ::testing::Test
{
protected:
    OpsNoticeLedgerTest()
    {
        // The ledger outlives each test, so ids, listing and account of an earlier test would
        // otherwise count here.
        ledger().resetForTest();
        texts = std::make_shared<OpsNoticeTexts>();
        store = std::make_shared<IoOpsNoticeReadStore>(texts);
    }
    ~OpsNoticeLedgerTest() override
    {
        texts->release();
        // The queue is run before the reset, so work still waiting lands in this test's ledger and
        // not in the next one's.
        settle();
        ledger().resetForTest();
    }

    static OpsNoticeLedger &ledger() { return OpsNoticeLedger::instance(); }
    static OfficialCsIdentity &identity() { return OfficialCsIdentity::instance(); }

    void keep(const QString &account, const OpsNoticeSnapshot &snapshot) { texts->keep(account, snapshot); }
    OpsNoticeSnapshot kept(const QString &account) const { return texts->kept(account); }

    // Shared with the store below, so a test can seed, gate or break the storage under a bound
    // ledger and read back what was written.
    std::shared_ptr<OpsNoticeTexts> texts;
    std::shared_ptr<OpsNoticeReadStore> store;
};

TEST(OpsNoticeSnapshotCodec, ReadsOnlyPositiveWholeIdsAndNonBlankSenders)
{
    struct Case
    {
        const char *what;
        std::optional<QString> text;
        OpsNoticeSnapshot expected;
    };
    // In the first row 3 and 3.0 fall together into one id, -1 and 0 are below 1, "4" is text and
    // 2.5 has a fraction, so only 3 is left. Of the senders, "  Ops.Desk " is trimmed and
    // lower-cased, while the empty, numeric and blank entries drop out. A bad entry costs only
    // itself; a text of the wrong shape gives an empty snapshot.
    const std::vector<Case> cases = {
        {"whole numbers, a fraction-free float, a negative and a numeric text",
         QStringLiteral(R"({"ids":[3,3.0,-1,"4",0,2.5],"senders":["  Ops.Desk ","",7,"  "]})"),
         {{3}, {QStringLiteral("ops.desk")}}},
        {"nothing kept", std::nullopt, {}},
        {"empty text", QString(), {}},
        {"not JSON", QStringLiteral("ids=3"), {}},
        {"not an object", QStringLiteral("[3,4]"), {}},
        {"lists of another type", QStringLiteral(R"({"ids":"3","senders":{"a":1}})"), {}},
        {"only ids", QStringLiteral(R"({"ids":[9,1]})"), {{1, 9}, {}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodeOpsNoticeSnapshot(c.text), c.expected) << c.what;
}

TEST(OpsNoticeSnapshotCodec, WritesBothListsSortedAndReadsThemBack)
{
    // The ids are a set without order, so sorting is what makes the text predictable. The order is
    // numeric: 12 comes after 7, where sorting as text would put it first.
    const OpsNoticeSnapshot snapshot{{12, 3, 7}, {QStringLiteral("zed"), QStringLiteral("abe")}};
    const QString text = encodeOpsNoticeSnapshot(snapshot);
    EXPECT_EQ(text, QStringLiteral(R"({"ids":[3,7,12],"senders":["abe","zed"]})"));
    EXPECT_EQ(decodeOpsNoticeSnapshot(text), snapshot);
    // An empty snapshot still writes both lists.
    EXPECT_EQ(encodeOpsNoticeSnapshot({}), QStringLiteral(R"({"ids":[],"senders":[]})"));
}

TEST(OpsNoticeSnapshotCodec, KeysEachAccountUnderTheBrandPrefix)
{
    const QString prefix = kStoragePrefix() + QStringLiteral(".ops_notice.");
    // The account is trimmed before it becomes part of the key; a blank account and no account
    // share the guest key.
    EXPECT_EQ(opsNoticeStorageKey(QStringLiteral("  alice ")), prefix + QStringLiteral("alice"));
    EXPECT_EQ(opsNoticeStorageKey(QStringLiteral("   ")), prefix + QStringLiteral("guest"));
    EXPECT_EQ(opsNoticeStorageKey(std::nullopt), prefix + QStringLiteral("guest"));
}

TEST(OpsNoticeSnapshotCodec, TheStoreOverSecureTextsNeverFailsItsCallers)
{
    auto texts = std::make_shared<OpsNoticeTexts>();
    IoOpsNoticeReadStore store(texts);
    test::runTask(store.save(QStringLiteral("bob"), OpsNoticeSnapshot{{5}, {QStringLiteral("cs")}}));
    // Looks past the store at the raw text, which pins both the key and the format that a later
    // load depends on.
    EXPECT_EQ(texts->texts.value(opsNoticeStorageKey(QStringLiteral("bob"))),
              QStringLiteral(R"({"ids":[5],"senders":["cs"]})"));
    EXPECT_EQ(test::runTask(store.load(QStringLiteral("bob"))), (OpsNoticeSnapshot{{5}, {QStringLiteral("cs")}}));

    // Bob's text is still held, yet a failing load yields an empty snapshot and a failing save
    // ends normally, so callers need no error handling of their own.
    texts->failLoad = true;
    texts->failSave = true;
    EXPECT_EQ(test::runTask(store.load(QStringLiteral("bob"))), OpsNoticeSnapshot{});
    EXPECT_NO_THROW(test::runTask(store.save(QStringLiteral("bob"), OpsNoticeSnapshot{{6}, {}})));
}

TEST_F(OpsNoticeLedgerTest, BindLoadsTheReadIdsAndReplacesTheOfficialSenders)
{
    // Put in before the bind to show that binding replaces the sender set instead of adding to it.
    identity().rememberSender(QStringLiteral("someone-else"));
    keep(QStringLiteral("alice"), {{3, 4}, {QStringLiteral("cs-1")}});
    // The list may arrive before the account's read ids. Unread is listed minus read: three now,
    // and one after the bind brings in 3 and 4.
    ledger().replaceListed({3, 4, 5});
    EXPECT_EQ(ledger().unreadCount(), 3);

    test::runTask(ledger().bind(QStringLiteral("alice"), store));
    EXPECT_TRUE(ledger().has(3));
    EXPECT_FALSE(ledger().has(5));
    EXPECT_EQ(ledger().unreadCount(), 1);
    EXPECT_TRUE(identity().matches(QStringLiteral(" CS-1 ")));
    EXPECT_FALSE(identity().matches(QStringLiteral("someone-else")));
    // Binding does not write back what it has just loaded.
    EXPECT_EQ(texts->saves, 0);

    // Another account's read ids do not carry over.
    test::runTask(ledger().bind(QStringLiteral("bob"), store));
    EXPECT_FALSE(ledger().has(3));
    // The listing survives the change of account. Bob has nothing stored, so all three listed ids
    // count as unread again.
    EXPECT_EQ(ledger().unreadCount(), 3);
    EXPECT_FALSE(identity().matches(QStringLiteral("cs-1")));
}

TEST_F(OpsNoticeLedgerTest, TheUnreadCountCountsOnlyListedIdsAndSignalsOnlyChanges)
{
    test::runTask(ledger().bind(QStringLiteral("alice"), store));
    // Attached after the bind, so the totals below start from zero with the first step.
    QSignalSpy changes(&ledger(), &OpsNoticeLedger::unreadCountChanged);

    struct Step
    {
        const char *what;
        std::function<void()> act;
        int unread;
        int signals; // total so far
    };
    // The steps build on each other and their order matters. Id 99 is not listed, so reading it
    // leaves the count at 2; dropping 10 after it was read leaves 1 and sends no signal.
    const std::vector<Step> steps = {
        {"two listed", [] { ledger().replaceListed({10, 11}); }, 2, 1},
        {"the same list again", [] { ledger().replaceListed({10, 11}); }, 2, 1},
        {"a pushed id the list lacks is read", [] { ledger().mark(99); }, 2, 1},
        {"a listed one read", [] { ledger().mark(10); }, 1, 2},
        {"read again", [] { ledger().mark(10); }, 1, 2},
        {"the server drops the read one", [] { ledger().replaceListed({11}); }, 1, 2},
        {"the server drops everything", [] { ledger().replaceListed({}); }, 0, 3},
        {"an id below 1", [] { ledger().mark(0); }, 0, 3},
    };
    for (const Step &step : steps) {
        step.act();
        EXPECT_EQ(ledger().unreadCount(), step.unread) << step.what;
        EXPECT_EQ(changes.size(), step.signals) << step.what;
    }
}

TEST_F(OpsNoticeLedgerTest, MarkingSavesTheReadIdsWithTheOfficialSenders)
{
    keep(QStringLiteral("alice"), {{1}, {QStringLiteral("cs")}});
    test::runTask(ledger().bind(QStringLiteral("alice"), store));

    ledger().mark(8);
    settle();
    EXPECT_EQ(texts->saves, 1);
    // A save writes the whole state, not just the new id: the loaded 1 and the sender stay next to
    // 8.
    EXPECT_EQ(kept(QStringLiteral("alice")), (OpsNoticeSnapshot{{1, 8}, {QStringLiteral("cs")}}));

    // Nothing new: nothing written.
    ledger().mark(8);
    ledger().mark(1);
    ledger().mark(-4);
    settle();
    EXPECT_EQ(texts->saves, 1);
}

TEST_F(OpsNoticeLedgerTest, ASenderIsSavedOnlyWhenTheSetGrows)
{
    keep(QStringLiteral("alice"), {{}, {QStringLiteral("ops.desk")}});
    test::runTask(ledger().bind(QStringLiteral("alice"), store));

    struct Case
    {
        QString sender;
        int saves; // total so far
    };
    // Names are compared trimmed and lower-cased. "Help.Desk" grows the set and is stored as
    // "help.desk", so the fourth row finds it already known and the total stays at 1.
    const std::vector<Case> cases = {
        {QStringLiteral(" OPS.Desk "), 0}, // known, differing in case only
        {QStringLiteral("   "), 0},
        {QStringLiteral("Help.Desk"), 1},
        {QStringLiteral("help.desk"), 1},
    };
    for (const Case &c : cases) {
        ledger().rememberSender(c.sender);
        settle();
        EXPECT_EQ(texts->saves, c.saves) << c.sender.toStdString();
    }
    EXPECT_EQ(kept(QStringLiteral("alice")).senders, (QSet<QString>{QStringLiteral("ops.desk"), QStringLiteral("help.desk")}));
}

TEST_F(OpsNoticeLedgerTest, AnOlderBindThatEndsLastChangesNothing)
{
    keep(QStringLiteral("old"), {{1}, {QStringLiteral("old-cs")}});
    keep(QStringLiteral("new"), {{2}, {QStringLiteral("new-cs")}});
    ledger().replaceListed({1, 2});

    auto slow = std::make_shared<OpsNoticeTexts>();
    slow->texts = texts->texts;
    // The gate holds back the load of the older bind, so the newer one, on the ungated storage,
    // can overtake it.
    slow->gate = OneShot();
    auto olderBind = ledger().bind(QStringLiteral("old"), std::make_shared<IoOpsNoticeReadStore>(slow));
    test::runTask(ledger().bind(QStringLiteral("new"), store));
    ASSERT_TRUE(ledger().has(2));

    // Now the older load ends, after the newer account is in place. Its ids and senders have to be
    // dropped, or the ledger would show one account's state under another.
    slow->gate->settle();
    test::runTask(std::move(olderBind));
    EXPECT_TRUE(ledger().has(2));
    EXPECT_FALSE(ledger().has(1));
    EXPECT_EQ(ledger().unreadCount(), 1);
    EXPECT_TRUE(identity().matches(QStringLiteral("new-cs")));
    EXPECT_FALSE(identity().matches(QStringLiteral("old-cs")));

    // Writes still go to the newer account.
    ledger().mark(1);
    settle();
    EXPECT_EQ(kept(QStringLiteral("new")).ids, (QSet<qint64>{1, 2}));
    EXPECT_EQ(kept(QStringLiteral("old")).ids, (QSet<qint64>{1}));
}

TEST_F(OpsNoticeLedgerTest, WhatIsMarkedOrLearnedWhileBindingIsKeptOnTopOfTheStoredState)
{
    keep(QStringLiteral("alice"), {{1}, {QStringLiteral("cs")}});
    texts->gate = OneShot();
    auto binding = ledger().bind(QStringLiteral("alice"), store);

    // Both arrive while the load is still held, so the ledger has to remember them without knowing
    // what is stored.
    ledger().mark(5);
    ledger().rememberSender(QStringLiteral("Desk"));
    settle();
    // Saving now would write a half state over the stored one.
    EXPECT_EQ(texts->saves, 0);

    texts->gate->settle();
    test::runTask(std::move(binding));
    settle();
    EXPECT_TRUE(ledger().has(1));
    EXPECT_TRUE(ledger().has(5));
    EXPECT_TRUE(identity().matches(QStringLiteral("desk")));
    EXPECT_TRUE(identity().matches(QStringLiteral("cs")));
    // One save covers both changes once the load is in: stored {1} plus marked {5} gives {1,5},
    // and "desk" joins "cs".
    EXPECT_EQ(texts->saves, 1);
    EXPECT_EQ(kept(QStringLiteral("alice")), (OpsNoticeSnapshot{{1, 5}, {QStringLiteral("cs"), QStringLiteral("desk")}}));
}

TEST_F(OpsNoticeLedgerTest, StorageFailuresLeaveTheStateForThisProcess)
{
    keep(QStringLiteral("alice"), {{1}, {}});
    texts->failLoad = true;
    texts->failSave = true;
    test::runTask(ledger().bind(QStringLiteral("alice"), store));
    // The stored id 1 could not be read, so the bind ends with an empty state instead of an error.
    EXPECT_FALSE(ledger().has(1));

    ledger().mark(4);
    settle();
    EXPECT_TRUE(ledger().has(4));
    // The counter includes attempts that fail, so 1 shows that a write was tried while the id
    // stayed read in memory.
    EXPECT_EQ(texts->saves, 1);
}

TEST(OpsNoticeWhen, ShowsLocalTimeToTheMinute)
{
    // Milliseconds times 1000 gives an instant in microseconds. Building it from local time keeps
    // the expected texts the same in every time zone.
    const auto at = [](int year, int month, int day, int hour, int minute, int second) {
        return Instant(QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime).toMSecsSinceEpoch()) *
               1000;
    };
    // Seconds are cut off, not rounded: 09:05:59 stays 09:05. The 999 added in the next check are
    // microseconds and change nothing either; no instant gives an empty text.
    EXPECT_EQ(opsNoticeWhen(at(2026, 12, 16, 9, 5, 59)), QStringLiteral("2026-12-16 09:05"));
    EXPECT_EQ(opsNoticeWhen(at(2027, 1, 2, 23, 59, 0) + 999), QStringLiteral("2027-01-02 23:59"));
    EXPECT_EQ(opsNoticeWhen(std::nullopt), QString());
}

} // namespace
} // namespace orvane
