/*
 * Covers the per-account ledger of teams the user is out of, from its line format up to the log
 * that edits it. The text tests encode and decode a ledger on its own. The fixture tests drive a
 * TeamExitLog over a memory store and compare what the log answers, what text is stored and which
 * notices come out of the process-wide TeamExitHub. Work asked for before a bind is queued, so a
 * test binds first unless the queue is its subject. Notices arrive through the event loop, after
 * the call that caused them.
 */
#include "core/transport/errors.h"
#include "im/teams/team_exit_hub.h"
#include "im/teams/team_exit_ledger.h"
#include "im/teams/team_exit_log.h"
#include "im/stores/team_exit_store.h"
#include "im/teams/team_nick_failure.h"
#include "run_task.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// In microseconds; the ledger text holds it as 1700000000000 ms.
constexpr Instant kExitAt = 1'700'000'000'000'000;

TeamExitNotice exitNotice(const QString &teamId, TeamExitKind kind, const QString &name = {}, Instant at = kExitAt)
{
    return TeamExitNotice{teamId, kind, name, at};
}

TEST(TeamExitLedgerText, WritesSortedLinesAndReadsThemBack)
{
    TeamExitLedger ledger;
    // Ids are sorted as text, which puts 10 before 2 in the output.
    ledger.retired = {"2", "10"};
    // A tab separates fields, so one inside a name is written as a space; otherwise the name would
    // spill into another field.
    ledger.pendingNames.insert("t3", "周末\t群");
    ledger.seenMark = 42;
    // The first two share an instant and are written with t1 first, so the text does not follow
    // the order of insertion. The Left entry is not written at all, which is why two of three come
    // back.
    ledger.history = {TeamHistoryEntry{"t2", TeamExitKind::Kicked, "B", 2'000'000},
                      TeamHistoryEntry{"t1", TeamExitKind::Dissolved, "A", 2'000'000},
                      TeamHistoryEntry{"t9", TeamExitKind::Left, "never", 1'000'000}};
    const QString text = encodeTeamExitLedger(ledger);
    EXPECT_EQ(text, QStringLiteral("R\t10\nR\t2\nW\tt3\t周末 群\nS\t42\nH\tdissolved\tt1\t2000\tA\nH\tkicked\tt2\t2000\tB"));

    const TeamExitLedger read = decodeTeamExitLedger(text);
    EXPECT_EQ(read.retired, (QSet<QString>{"2", "10"}));
    EXPECT_EQ(read.pendingNames.value("t3"), QStringLiteral("周末 群"));
    EXPECT_EQ(read.seenMark, 42);
    EXPECT_EQ(read.history.size(), 2);
}

TEST(TeamExitLedgerText, SkipsBadLinesOneByOne)
{
    // A bad line costs only itself. The first four H lines fail on the kind left, an unknown kind,
    // a time that is no number and a missing name field. The last H line has its name field,
    // though empty, so it is kept under the general name, and its 5 ms become 5000 microseconds. W
    // lines are laxer: t4 lacks the name field and t5 has one too many.
    const TeamExitLedger read = decodeTeamExitLedger(QStringLiteral(
        "H\tleft\tt1\t5\tx\nH\tgone\tt1\t5\tx\nH\tkicked\tt1\tsoon\tx\nH\tkicked\tt1\t5\n"
        "W\tt4\nW\tt5\ta\tb\nS\t7\nS\tx\nR\nX\tt9\n\nH\tended\t t6 \t5\t"));
    EXPECT_EQ(read.pendingNames.value("t4"), QStringLiteral("群聊"));
    EXPECT_EQ(read.pendingNames.value("t5"), QStringLiteral("a b"));
    EXPECT_EQ(read.seenMark, std::nullopt) << "the last S line wins, and it does not parse";
    ASSERT_EQ(read.history.size(), 1);
    EXPECT_EQ(read.history[0], (TeamHistoryEntry{"t6", TeamExitKind::Ended, "群聊", 5000}));
    // A time that is a number but too large is not skipped like the others: it fails the whole
    // text. The log depends on this to recognise a ledger it must not overwrite.
    EXPECT_THROW(decodeTeamExitLedger(QStringLiteral("H\tkicked\tt1\t9000000000000000\tx")), FormatException);
}

TEST(TeamExitLedgerText, NamesAreCleaned)
{
    // Names are cut to 64 characters, and a line break, which would end a ledger line early,
    // becomes a space.
    EXPECT_EQ(team_exit::cleanName(QString(70, QLatin1Char('a'))).size(), 64);
    EXPECT_EQ(team_exit::cleanName(QStringLiteral(" a\nb ")), QStringLiteral("a b"));
    EXPECT_EQ(team_exit::historyName(QStringLiteral(" t9 "), QStringLiteral("t9")), QStringLiteral("群聊"));
    EXPECT_EQ(teamNickFailureText(109314), QStringLiteral("不能修改群主的群昵称"));
    EXPECT_EQ(teamNickFailureText(std::nullopt), QStringLiteral("修改群昵称失败"));
}

class TeamExitLedgerLog : public ::testing::Test
{
protected:
    TeamExitLedgerLog()
    {
        QCoreApplication::processEvents(); // notices that earlier tests left on their way
        // The hub is shared by the whole process, so leftover notices have to be run off before
        // this connection exists, or they would be counted in emitted. With log as the context
        // object, the connection ends when log is destroyed.
        QObject::connect(&TeamExitHub::instance(), &TeamExitHub::exited, &log,
                         [this](const TeamExitNotice &n) { emitted.append(n); });
    }

    QString stored() const { return store->texts().value(teamExitStorageKey("ov1")); }

    void bind() { runTask(log.bind("ov1", store)); }

    std::shared_ptr<MemoryTeamExitStore> store = std::make_shared<MemoryTeamExitStore>();
    TeamExitLog log;
    QList<TeamExitNotice> emitted;
};

TEST_F(TeamExitLedgerLog, AnUnconfirmedEndHidesTheTeamUntilAConclusiveResult)
{
    bind();
    // The false flag marks the end as unconfirmed: the team is hidden and its name kept on a W
    // line, but no history line is written, hence the false result.
    EXPECT_FALSE(runTask(log.noteEnded({exitNotice("ov1|2|t9", TeamExitKind::Ended, "周末")}, false)));
    EXPECT_TRUE(log.blocks("t9"));
    EXPECT_TRUE(log.history().isEmpty());
    EXPECT_EQ(stored(), QStringLiteral("R\tt9\nW\tt9\t周末"));
    ASSERT_TRUE(spinUntil([&] { return emitted.size() == 1; }));
    EXPECT_EQ(emitted[0].teamId, QStringLiteral("t9"));

    EXPECT_FALSE(runTask(log.noteEnded({exitNotice("t9", TeamExitKind::Ended)}, false))) << "nothing new";
    // The confirmed end turns the pending name into a history line. This notice has a blank name,
    // so 周末 is taken from the W line, which then goes. The extra 5 microseconds survive in memory
    // but not in the stored milliseconds.
    EXPECT_TRUE(runTask(log.noteEnded({exitNotice("t9", TeamExitKind::Ended, " ", kExitAt + 5)}, true)));
    ASSERT_EQ(log.history().size(), 1);
    EXPECT_EQ(log.history()[0], (TeamHistoryEntry{"t9", TeamExitKind::Ended, "周末", kExitAt + 5}));
    EXPECT_EQ(stored(), QStringLiteral("R\tt9\nH\tended\tt9\t1700000000000\t周末"));

    EXPECT_FALSE(runTask(log.noteEnded({exitNotice("t9", TeamExitKind::Kicked)}, true)))
        << "retired without a pending name: nothing changes";
    // Gives a second notice the chance to arrive before the count. The team was hidden from the
    // first call on, so there must be just one.
    QCoreApplication::processEvents();
    EXPECT_EQ(emitted.size(), 1);
}

TEST_F(TeamExitLedgerLog, AKickAfterAnUnconfirmedEndWritesAKickLine)
{
    bind();
    runTask(log.noteEnded({exitNotice("t9", TeamExitKind::Ended, "周末")}, false));
    // A kick needs no confirmation: its line is written although the flag is false, under the name
    // kept from the unconfirmed end.
    EXPECT_TRUE(runTask(log.noteEnded({exitNotice("t9", TeamExitKind::Kicked)}, false)));
    ASSERT_EQ(log.history().size(), 1);
    EXPECT_EQ(log.history()[0].kind, TeamExitKind::Kicked);
    EXPECT_EQ(log.history()[0].name, QStringLiteral("周末"));

    runTask(log.noteEnded({exitNotice("t5", TeamExitKind::Ended, "t5")}, false));
    EXPECT_FALSE(runTask(log.noteEnded({exitNotice("t5", TeamExitKind::Left)}, true)));
    EXPECT_FALSE(stored().contains(QStringLiteral("W\t"))) << "a leave drops the pending name";
    EXPECT_TRUE(log.blocks("t5"));
}

TEST_F(TeamExitLedgerLog, WorkBeforeTheBindWaitsForIt)
{
    EXPECT_FALSE(runTask(log.noteEnded({exitNotice("t9", TeamExitKind::Dissolved, "A"), exitNotice(" ", TeamExitKind::Ended)}, true)));
    runTask(log.noteActivity(TeamHistoryEntry{"t4", TeamExitKind::Joined, QString(), kExitAt}));
    EXPECT_EQ(log.queuedCount(), 2) << "the notice without a team id is dropped";
    EXPECT_TRUE(log.history().isEmpty());
    bind();
    EXPECT_EQ(log.queuedCount(), 0);
    // Both entries carry the same instant, and t4 is stored ahead of t9 although it was noted
    // later.
    EXPECT_EQ(log.history().size(), 2);
    EXPECT_TRUE(log.blocks("t9"));
    EXPECT_EQ(stored(), QStringLiteral("R\tt9\nH\tjoined\tt4\t1700000000000\t群聊\nH\tdissolved\tt9\t1700000000000\tA"));
    ASSERT_TRUE(spinUntil([&] { return emitted.size() == 1; }));
}

TEST_F(TeamExitLedgerLog, ActivityWithinFiveSecondsCountsOnce)
{
    bind();
    const auto joined = [](Instant at) { return TeamHistoryEntry{"ov1|2|t4", TeamExitKind::Joined, "t4", at}; };
    runTask(log.noteActivity(joined(kExitAt)));
    runTask(log.noteActivity(joined(kExitAt + 4'900'000)));
    EXPECT_EQ(log.history().size(), 1);
    // Exactly 5 s after the first entry is outside the window. The entry dropped at 4.9 s does not
    // extend it, or this one, 0.1 s later, would be dropped too.
    runTask(log.noteActivity(joined(kExitAt + 5'000'000)));
    EXPECT_EQ(log.history().size(), 2);
    runTask(log.noteActivity(TeamHistoryEntry{"t4", TeamExitKind::Left, "x", kExitAt + 60'000'000}));
    EXPECT_EQ(log.history().size(), 2) << "only activity kinds";
    EXPECT_EQ(log.history()[0].name, QStringLiteral("群聊"));
}

TEST_F(TeamExitLedgerLog, TheHistoryKeepsTheHundredNewest)
{
    bind();
    // Each entry has a team of its own, so the five-second rule merges none of them although they
    // are 1 ms apart. The 101st pushes out the oldest, team 0.
    for (int i = 0; i < 101; ++i)
        runTask(log.noteActivity(TeamHistoryEntry{QString::number(i), TeamExitKind::Manager, "m", kExitAt + i * 1000}));
    const QList<TeamHistoryEntry> history = log.history();
    ASSERT_EQ(history.size(), 100);
    EXPECT_EQ(history.first().teamId, QStringLiteral("100"));
    EXPECT_EQ(history.last().teamId, QStringLiteral("1"));
}

TEST_F(TeamExitLedgerLog, AnUnreadableLedgerIsNeverOverwritten)
{
    // The R line is fine by itself, but the time on the H line fails the decode, so nothing is
    // taken over and t1 is not blocked.
    const QString broken = QStringLiteral("R\tt1\nH\tkicked\tt1\t9000000000000000\tx");
    runTask(store->save("ov1", broken));
    bind();
    EXPECT_FALSE(log.isLoaded());
    EXPECT_FALSE(log.blocks("t1"));
    runTask(log.noteEnded({exitNotice("t2", TeamExitKind::Dissolved)}, true));
    EXPECT_TRUE(log.blocks("t2")) << "works in memory";
    EXPECT_EQ(stored(), broken);
}

TEST_F(TeamExitLedgerLog, RebindingKeepsTheLargerSeenMark)
{
    runTask(store->save("ov1", QStringLiteral("S\t10\nH\tended\tt1\t5\tA")));
    bind();
    EXPECT_TRUE(log.isLoaded());
    // The second bind finds 3 in the store and 10 in memory, and the larger wins. The entry for t1
    // is not kept: the store no longer has it, and only the mark is merged.
    runTask(store->save("ov1", QStringLiteral("S\t3")));
    bind();
    EXPECT_EQ(stored(), QStringLiteral("S\t10")) << "the kept mark is written back";
}

} // namespace
} // namespace orvane::test
