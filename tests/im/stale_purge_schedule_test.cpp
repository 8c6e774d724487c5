/*
 * Checks the schedule that decides when the removal of a stale team conversation may be tried
 * again. ensureAccount() binds an account and loads its slots, allow() tells whether a try is due,
 * fail() and absent() record outcomes, and saved() waits for the writing. Slots changed before or
 * during a bind are merged with the stored ones, and the text form they are stored in has a test
 * of its own. Time moves only when a test advances it, so every wait can be checked to the
 * millisecond.
 */
#include "core/async/one_shot.h"
#include "im/housekeeping/stale_purge_codec.h"
#include "im/housekeeping/stale_purge_schedule.h"
#include "im/stores/stale_purge_store.h"
#include "im/teams/team_stale_controller.h"
#include "im/stores/team_stale_store.h"
#include "manual_time.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

const QString kPurgeStale = QStringLiteral("ov1|2|t7");

// The peer's team id stays unset, so a match can come only from the IM conversation id.
ConversationSummary purgeTeamRow(const QString &nimId)
{
    ConversationSummary row;
    row.id = -1;
    row.peer.convType = QStringLiteral("team");
    row.nimConversationId = nimId;
    return row;
}

// Counts loads, so that a test can tell whether a bind read the store again.
class CountingPurgeStore final : public StaleTeamPurgeStore
{
public:
    QCoro::Task<std::optional<QString>> load(QString accountId) override
    {
        // Counted before the gate and the failure, so a load that is held or throws counts as
        // well.
        ++loads;
        // The local copy keeps the OneShot alive while the load is suspended, even if the test
        // replaces gate.
        if (auto held = gate; held && !held->settled())
            co_await held->wait();
        if (failLoads)
            throw std::runtime_error("disk gone");
        // An account without an entry gives nullopt, which is distinct from a stored empty text.
        co_return texts.contains(accountId) ? std::optional<QString>(texts.value(accountId)) : std::nullopt;
    }
    QCoro::Task<void> save(QString accountId, QString text) override
    {
        texts.insert(accountId, text);
        co_return;
    }

    int loads = 0;
    bool failLoads = false;
    std::shared_ptr<OneShot> gate; // while set and not finished, loads wait for it
    QMap<QString, QString> texts;
};

class StalePurge : public ::testing::Test
{
protected:
    std::unique_ptr<StaleTeamPurgeSchedule> makeSchedule()
    {
        // The factory captures the storage itself, not the fixture. Two schedules made by one test
        // share it, which is how a restart is played.
        auto memory = storage;
        return std::make_unique<StaleTeamPurgeSchedule>(StaleTeamPurgeSettings{.clock = &time},
                                                        [memory] { return createStaleTeamPurgeStore(memory); });
    }

    ManualTime time;
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
};

TEST_F(StalePurge, RetriesWaitTwoFourEightSixteenSecondsAndTheFifthFailureEndsThem)
{
    auto schedule = makeSchedule();
    runTask(schedule->ensureAccount("ov1"));
    EXPECT_TRUE(schedule->allow(kPurgeStale)) << "no slot yet";
    // The wait doubles with each failure. One millisecond short of it the try is refused, and at
    // exactly the full wait it is allowed.
    for (const int waitSeconds : {2, 4, 8, 16}) {
        // false means that another try will follow; the fifth failure below returns true.
        EXPECT_FALSE(schedule->fail(kPurgeStale));
        EXPECT_EQ(schedule->slot(kPurgeStale)->reason, QStringLiteral("retry"));
        time.advance(std::chrono::milliseconds(waitSeconds * 1000 - 1));
        EXPECT_FALSE(schedule->allow(kPurgeStale)) << waitSeconds;
        time.advance(std::chrono::milliseconds(1));
        EXPECT_TRUE(schedule->allow(kPurgeStale)) << waitSeconds;
        EXPECT_TRUE(schedule->hasOpenAttempt(kPurgeStale));
    }
    EXPECT_TRUE(schedule->fail(kPurgeStale));
    // The finished slot holds five attempts, the current time, the done flag and the reason. Its
    // time has already come, so it is the flag that keeps allow() refusing an hour later.
    EXPECT_EQ(schedule->slot(kPurgeStale), (StalePurgeRecord{5, time.nowMicros(), true, QStringLiteral("capped")}));
    time.advance(std::chrono::hours(1));
    EXPECT_FALSE(schedule->allow(kPurgeStale));
    EXPECT_TRUE(staleNimSettled(*schedule, kPurgeStale));
}

TEST_F(StalePurge, AConversationAlreadyGoneEndsThePurge)
{
    auto schedule = makeSchedule();
    runTask(schedule->ensureAccount("ov1"));
    QStringList log;
    // Leaves one attempt on record, so the jump to five below comes from the answer and not from
    // counting.
    schedule->fail(kPurgeStale);
    runTask(finishStaleLocalPurge(schedule.get(), true, QStringLiteral("code=191006 conversation not exist"),
                                  [&](QString line) { log.append(line); }, kPurgeStale));
    // Code 191006 ends the purge at once: the attempts go from 1 straight to the limit of 5, and
    // the code becomes the reason.
    EXPECT_EQ(schedule->slot(kPurgeStale), (StalePurgeRecord{5, time.nowMicros(), true, QStringLiteral("191006")}));
    EXPECT_TRUE(staleNimSettled(*schedule, kPurgeStale));
    EXPECT_EQ(log, QStringList{"清理已不存在的会话，按已删除处理: ov1|2|t7 code=191006"});
    // The reason is the last column of a stored line, hence the tab before it.
    EXPECT_TRUE(storage->values().value(stalePurgeStorageKey("ov1")).contains("\t191006"))
        << "stored when the call completes";
}

TEST_F(StalePurge, TheScheduleSurvivesARestart)
{
    {
        auto first = makeSchedule();
        runTask(first->ensureAccount("ov1"));
        first->fail(kPurgeStale);
        first->fail(kPurgeStale);
        // Without this wait the schedule could go before its slots are written, and the second one
        // would find nothing.
        runTask(first->saved());
    }
    auto second = makeSchedule();
    EXPECT_TRUE(second->allow(kPurgeStale)) << "nothing known before the bind";
    runTask(second->ensureAccount("ov1"));
    ASSERT_TRUE(second->slot(kPurgeStale));
    EXPECT_EQ(second->slot(kPurgeStale)->attempts, 2);
    EXPECT_TRUE(second->matchesConversation(purgeTeamRow("ov1|2|t7"), "ov1"));
    // The type part differs, 3 instead of 2, so only the team id t7 can make this row match.
    EXPECT_TRUE(second->matchesConversation(purgeTeamRow("ov1|3|t7"), "ov1")) << "the team is marked too";
    // The clock has not moved since the second failure, whose wait is 4 s. The stored value is a
    // point in time, so a restart neither shortens the wait nor starts it again.
    time.advance(std::chrono::milliseconds(3999));
    EXPECT_FALSE(second->allow(kPurgeStale));
    time.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(second->allow(kPurgeStale));
    // Counting goes on from the two stored attempts, so this is the third failure.
    second->fail(kPurgeStale);
    EXPECT_EQ(second->slot(kPurgeStale)->nextAt, time.nowMicros() + 8'000'000) << "the third failure waits 8 s";
}

TEST_F(StalePurge, SlotsRecordedBeforeTheBindAreKeptAndStored)
{
    // The columns are id, attempts, done flag, next try in milliseconds, and reason.
    const QString stored = QStringLiteral("ov1|2|t7\t1\t0\t5\tretry\nov1|2|t8\t2\t0\t5\tretry");
    runTask(storage->write(stalePurgeStorageKey("ov1"), stored));
    auto schedule = makeSchedule();
    schedule->fail(kPurgeStale); // before any bind: memory only
    runTask(schedule->saved());
    // Without a bound account there is no key to write under, so the stored text is untouched.
    EXPECT_EQ(storage->values().value(stalePurgeStorageKey("ov1")), stored);
    runTask(schedule->ensureAccount("ov1"));
    EXPECT_EQ(schedule->slot(kPurgeStale)->attempts, 1);
    // Both versions of t7 have one attempt, so the time tells which one was kept: 2 s from now,
    // not the stored 5 ms. t8 is known only to the storage and is taken from there.
    EXPECT_EQ(schedule->slot(kPurgeStale)->nextAt, time.nowMicros() + 2'000'000) << "the slot of this process wins";
    EXPECT_EQ(schedule->slot("ov1|2|t8")->attempts, 2);
}

TEST_F(StalePurge, BindingLoadsOnceAndAnotherAccountStartsClean)
{
    auto store = std::make_shared<CountingPurgeStore>();
    StaleTeamPurgeSchedule schedule(StaleTeamPurgeSettings{.clock = &time}, [store] { return store; });
    runTask(schedule.ensureAccount("ov1"));
    // Trimmed, this is the account already bound, so the store is not read again.
    runTask(schedule.ensureAccount(" ov1 "));
    EXPECT_EQ(store->loads, 1);
    schedule.absent(kPurgeStale);
    runTask(schedule.ensureAccount("ov2"));
    EXPECT_EQ(store->loads, 2);
    // Both the slot and the mark that absent() set for ov1 are dropped with the switch.
    EXPECT_FALSE(schedule.slot(kPurgeStale));
    EXPECT_FALSE(schedule.matchesConversation(purgeTeamRow(kPurgeStale), "ov2"));
}

// While another account's slots are loading, memory holds only what happened since the
// switch: saving that would overwrite the account's stored slots.
TEST_F(StalePurge, ChangesDuringASwitchingLoadAreSavedOnlyWithTheMergedSlots)
{
    const QString storedOv2 = QStringLiteral("ov2|2|t8\t2\t0\t5\tretry");
    auto store = std::make_shared<CountingPurgeStore>();
    store->texts.insert("ov2", storedOv2);
    StaleTeamPurgeSchedule schedule(StaleTeamPurgeSettings{.clock = &time}, [store] { return store; });
    runTask(schedule.ensureAccount("ov1"));

    // Set only now, so that the load for ov1 went through and the one for ov2 is held.
    store->gate = std::make_shared<OneShot>();
    Started<void> bind(schedule.ensureAccount("ov2"));
    schedule.fail("ov2|2|t5");
    schedule.absent("ov2|2|t6");
    // Failed and then forgotten while the load is held: t9 must not come back through the merge.
    schedule.fail("ov2|2|t9");
    schedule.forgetTeam("t9");
    // Returns although the load is still held, since there is no write to wait for yet.
    runTask(schedule.saved());
    EXPECT_EQ(store->texts.value("ov2"), storedOv2) << "nothing saved before the merge";

    store->gate->settle();
    ASSERT_TRUE(bind.waitDone());
    runTask(schedule.saved());
    // t5 and t6 come from memory, t8 from the stored text, and t9 stays forgotten.
    EXPECT_EQ(decodeStalePurgeSlots(store->texts.value("ov2")).keys(), (QStringList{"ov2|2|t5", "ov2|2|t6", "ov2|2|t8"}));
    EXPECT_FALSE(store->texts.contains("ov1")) << "nothing of this went to the account before";
}

TEST_F(StalePurge, AFailedLoadKeepsTheScheduleInMemory)
{
    auto store = std::make_shared<CountingPurgeStore>();
    store->failLoads = true;
    StaleTeamPurgeSchedule schedule(StaleTeamPurgeSettings{.clock = &time}, [store] { return store; });
    // The load's exception does not leave ensureAccount(), and the account counts as bound.
    runTask(schedule.ensureAccount("ov1"));
    EXPECT_TRUE(schedule.isBound());
    schedule.fail(kPurgeStale);
    runTask(schedule.saved());
    // Later saves stay away from the store whose load failed, so a text that could not be read is
    // not overwritten with a partial one.
    EXPECT_TRUE(store->texts.isEmpty()) << "saves went to memory";
    EXPECT_TRUE(schedule.hasOpenAttempt(kPurgeStale));
}

TEST_F(StalePurge, ForgettingATeamDropsItsSlotsAndMarks)
{
    auto schedule = makeSchedule();
    runTask(schedule->ensureAccount("ov1"));
    schedule->absent(kPurgeStale);
    // Sets a mark without a slot, whereas absent() above leaves both.
    schedule->noteNim("ov1|2|t5");
    runTask(schedule->saved());
    schedule->forgetTeam("t7");
    runTask(schedule->saved());
    EXPECT_FALSE(schedule->slot(kPurgeStale));
    EXPECT_EQ(storage->values().value(stalePurgeStorageKey("ov1")), QString());

    // Not a valid slot line: any save would replace it, so its survival shows that none took
    // place.
    runTask(storage->write(stalePurgeStorageKey("ov1"), "kept"));
    schedule->forgetTeam("t5"); // marks only: nothing to store
    runTask(schedule->saved());
    EXPECT_EQ(storage->values().value(stalePurgeStorageKey("ov1")), QStringLiteral("kept"));
    EXPECT_FALSE(schedule->matchesConversation(purgeTeamRow("ov1|2|t5"), "ov1"));
}

TEST_F(StalePurge, OnlyTeamRowsMatch)
{
    auto schedule = makeSchedule();
    schedule->noteNim("ov1|1|ov2");
    // Both rows carry the noted id and differ only in convType, so the row's type decides and not
    // the type inside the id.
    ConversationSummary person = purgeTeamRow("ov1|1|ov2");
    person.peer.convType = QStringLiteral("p2p");
    EXPECT_FALSE(schedule->matchesConversation(person, "ov1"));
    EXPECT_TRUE(schedule->matchesConversation(purgeTeamRow("ov1|1|ov2"), "ov1"));
}

TEST_F(StalePurge, ARegisteredStaleSetSettlesConversationsWithoutAnOpenAttempt)
{
    auto schedule = makeSchedule();
    auto teams = std::make_shared<MemorySecureStorage>();
    StaleTeamConversationController controller(createStaleTeamConversationStore(teams));
    runTask(controller.bindAccount("ov1"));
    runTask(controller.addAll({"t7"}));
    EXPECT_FALSE(staleNimSettled(*schedule, kPurgeStale)) << "nothing registered";
    // Registration makes the controller reachable for the whole process by plain pointer, so it
    // has to be taken back before the controller goes out of scope.
    registerStaleTeamController(&controller);
    EXPECT_TRUE(staleNimSettled(*schedule, kPurgeStale));
    // The schedule has the last word: t7 is still in the stale set, but a slot awaiting its retry
    // keeps the conversation unsettled.
    schedule->fail(kPurgeStale);
    EXPECT_FALSE(staleNimSettled(*schedule, kPurgeStale)) << "an open attempt is not settled";
    unregisterStaleTeamController(&controller);
    EXPECT_EQ(activeStaleTeamController(), nullptr);
}

TEST(StalePurgeCodec, EncodesInIdOrderAndSkipsBadLines)
{
    QMap<QString, StalePurgeRecord> slots;
    // 4,000,999 microseconds are stored as 4000 ms, dropping the rest. Tab and line break separate
    // fields and lines, so inside a reason they become spaces.
    slots.insert("b", StalePurgeRecord{2, 4'000'999, false, "re\ttry\nx"});
    // -1 stays -1, where plain integer division by 1000 would give 0.
    slots.insert("a", StalePurgeRecord{5, -1, true, "capped"});
    // A tab inside an id would shift the columns, so the whole slot is left out.
    slots.insert("bad\tid", StalePurgeRecord{1, 0, false, "retry"});
    EXPECT_EQ(encodeStalePurgeSlots(slots), QStringLiteral("a\t5\t1\t-1\tcapped\nb\t2\t0\t4000\tre try x"));

    // Line a has too few fields, the next has no id, and c has no number for its time. In the
    // second d line "yes" is not 1, so done is false, 9 ms become 9000 microseconds, and all text
    // after the fourth tab is the reason, tab included.
    const auto decoded = decodeStalePurgeSlots(QStringLiteral(
        "a\t1\t0\n\t1\t0\t5\tretry\nc\t1\t0\tsoon\tretry\nd\tx\t1\t7\nd\t3\tyes\t9\tr\te\ne\t2\t1\t10\tcapped"));
    EXPECT_EQ(decoded.keys(), (QStringList{"d", "e"}));
    EXPECT_EQ(decoded.value("d"), (StalePurgeRecord{3, 9000, false, "r\te"})) << "the later line wins";
    EXPECT_EQ(decoded.value("e"), (StalePurgeRecord{2, 10000, true, "capped"}));
    // Four fields are enough; the reason is then empty.
    EXPECT_EQ(decodeStalePurgeSlots(QStringLiteral("f\t1\t0\t7")).value("f").reason, QString());
    // This time is a proper number but out of range, and it throws instead of being skipped like a
    // bad line. Times 1000 it would still fit 64 bits, so the limit is a narrower one.
    EXPECT_THROW(decodeStalePurgeSlots(QStringLiteral("g\t1\t0\t9000000000000000\tretry")), FormatException);
    EXPECT_TRUE(decodeStalePurgeSlots(QStringLiteral("  ")).isEmpty());
}

} // namespace
} // namespace orvane::test
