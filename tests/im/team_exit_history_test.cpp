// The team history the ledger keeps: what counts as unread, dismissing lines, the history
// texts, the row helpers and what survives a sign-out.
#include "core/async/sleep.h"
#include "im/stores/team_exit_store.h"
#include "im/teams/team_events.h"
#include "im/teams/team_exit_ledger.h"
#include "im/teams/team_exit_log.h"
#include "im/teams/team_exit_rows.h"
#include "manual_time.h"
#include "run_task.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// In microseconds. Stored lines and the seen mark are in milliseconds, where this instant reads
// 1700000000000.
constexpr Instant kHistoryAt = 1'700'000'000'000'000;

TeamExitNotice historyNotice(const QString &teamId, TeamExitKind kind, Instant at = kHistoryAt)
{
    return TeamExitNotice{teamId, kind, QStringLiteral("周末"), at};
}

// Either id may be nullopt, so a test can build a row known only by its team id or only by its IM
// conversation id.
ConversationSummary historyTeamRow(std::optional<QString> teamId, std::optional<QString> imId)
{
    ConversationSummary row;
    row.id = -3;
    row.peer.convType = QStringLiteral("team");
    row.peer.teamId = std::move(teamId);
    row.nimConversationId = std::move(imId);
    return row;
}

class TeamExitHistoryTest : public ::testing::Test
{
protected:
    // Runs events that earlier tests left in the application's queue, so that they don't arrive in
    // the middle of this one.
    TeamExitHistoryTest() { QCoreApplication::processEvents(); }

    QString stored(const QString &account = QStringLiteral("ov1")) const
    {
        return store->texts().value(teamExitStorageKey(account));
    }

    // Stands 60 s after kHistoryAt. It must stay declared before log, which is constructed from
    // it.
    ManualTime time{kHistoryAt + 60'000'000};
    std::shared_ptr<MemoryTeamExitStore> store = std::make_shared<MemoryTeamExitStore>();
    TeamExitLog log{time};
};

TEST_F(TeamExitHistoryTest, UnreadCountsEverythingUntilSeenThenOnlyLaterEntries)
{
    runTask(log.bind("ov1", store));
    runTask(log.markHistorySeen());
    EXPECT_EQ(stored(), QStringLiteral("S\t1700000060000")) << "an empty history is seen up to now";

    runTask(log.bind("ov2", store));
    EXPECT_TRUE(runTask(log.retire(historyNotice("t1", TeamExitKind::Dissolved))));
    EXPECT_TRUE(runTask(log.retire(historyNotice("t2", TeamExitKind::Kicked))));
    // The result tells whether a history line was written, not whether the team was retired: t3 is
    // blocked all the same, but the unread count below is 2 and not 3.
    EXPECT_FALSE(runTask(log.retire(historyNotice("t3", TeamExitKind::Left)))) << "a leave writes no line";
    EXPECT_TRUE(log.blocks("t3"));
    EXPECT_EQ(log.seenMark(), std::nullopt) << "another account's mark is not carried over";
    EXPECT_EQ(log.unreadHistoryCount(), 2);

    runTask(log.markHistorySeen());
    EXPECT_EQ(log.unreadHistoryCount(), 0);
    // The clock reads kHistoryAt + 60'000'000 microseconds, and the mark is that instant in
    // milliseconds.
    EXPECT_EQ(log.seenMark(), 1'700'000'060'000);

    // An entry dated after the mark (the clock moved on) is unread again; one dated at the
    // mark is not.
    runTask(log.noteActivity(TeamHistoryEntry{"t4", TeamExitKind::Joined, QString(), kHistoryAt + 60'000'000}));
    EXPECT_EQ(log.unreadHistoryCount(), 0);
    // 60'001'000 microseconds after kHistoryAt is 1'700'000'060'001 ms, one past the mark, which
    // is enough to count as unread.
    runTask(log.noteActivity(TeamHistoryEntry{"t5", TeamExitKind::Manager, QString(), kHistoryAt + 60'001'000}));
    EXPECT_EQ(log.unreadHistoryCount(), 1);

    // A mark never moves back, and a newer entry than the clock moves it past the clock.
    runTask(log.markHistorySeen());
    // The clock still reads 1'700'000'060'000 ms, so this value can only come from the t5 entry.
    // Marking at the clock alone would leave that entry unread right after the user had seen it.
    EXPECT_EQ(log.seenMark(), 1'700'000'060'001);
    EXPECT_TRUE(stored("ov2").contains(QStringLiteral("S\t1700000060001")));
}

TEST_F(TeamExitHistoryTest, DismissingDropsOnlyThatTeamsLinesOfThatKind)
{
    runTask(log.bind("ov1", store));
    runTask(log.retire(historyNotice("t1", TeamExitKind::Kicked)));
    // Same team as the first entry but another kind, and 90 s older than the kicks. The history
    // runs from newest to oldest, so this entry ends up last.
    runTask(log.noteActivity(TeamHistoryEntry{"t1", TeamExitKind::Joined, QString(), kHistoryAt - 90'000'000}));
    runTask(log.retire(historyNotice("t2", TeamExitKind::Kicked)));
    ASSERT_EQ(log.history().size(), 3);

    // The id arrives in its IM conversation form, and its last part, t1, is what has to match.
    // Kind and team must both fit, so the kick of t2 and the joining of t1 stay.
    EXPECT_TRUE(runTask(log.dismissHistory(TeamExitKind::Kicked, QStringLiteral("ov1|2|t1"))));
    const QList<TeamHistoryEntry> left = log.history();
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left[0].teamId, QStringLiteral("t2"));
    EXPECT_EQ(left[0].kind, TeamExitKind::Kicked);
    EXPECT_EQ(left[1].teamId, QStringLiteral("t1"));
    EXPECT_EQ(left[1].kind, TeamExitKind::Joined);
    EXPECT_FALSE(stored().contains(QStringLiteral("H\tkicked\tt1")));
    EXPECT_TRUE(log.blocks("t1")) << "dismissing a line does not bring the team back";

    // The line is already gone, so the plain id finds nothing to drop, and a blank id names no
    // team. Both calls report false.
    EXPECT_FALSE(runTask(log.dismissHistory(TeamExitKind::Kicked, QStringLiteral("t1"))));
    EXPECT_FALSE(runTask(log.dismissHistory(TeamExitKind::Kicked, QStringLiteral(" "))));
}

TEST_F(TeamExitHistoryTest, ReopeningShowsTheTeamAgainAndUndoesAWaitingLeave)
{
    // Nothing is bound yet, so these three calls wait for the bind. The reopen, with the blanks
    // around its id trimmed, undoes the leave of t1 asked for before it, and only t2 comes out
    // retired.
    runTask(log.retire(historyNotice("t1", TeamExitKind::Left)));
    runTask(log.retire(historyNotice("t2", TeamExitKind::Left)));
    runTask(log.reopen(QStringLiteral(" t1 ")));
    runTask(log.bind("ov1", store));
    EXPECT_FALSE(log.blocks("t1")) << "the user was back in before the bind";
    EXPECT_TRUE(log.blocks("t2"));
    EXPECT_EQ(stored(), QStringLiteral("R\tt2"));

    runTask(log.reopen(QStringLiteral("t2")));
    EXPECT_FALSE(log.blocks("t2"));
    // With t2 back, the ledger has no line left to write.
    EXPECT_EQ(stored(), QString());
}

// A store whose reads take a second of the test's time.
class SlowTeamExitStore final : public AccountTextStore
{
public:
    explicit SlowTeamExitStore(ManualTime &time) : time_(time) {}
    // The id is taken by value because the coroutine still needs it after the pause, when a
    // reference to the caller's string might dangle.
    QCoro::Task<std::optional<QString>> load(QString accountId) override
    {
        // Sleeps on the test's clock, so a load stays suspended until the test advances time. That
        // holds a bind open at a known point.
        co_await sleepFor(time_, std::chrono::seconds(1));
        co_return co_await inner.load(accountId);
    }
    QCoro::Task<void> save(QString accountId, QString text) override { return inner.save(accountId, text); }

    // Public so that a test can check what was written through this store.
    MemoryTeamExitStore inner;

private:
    // Held by reference, so the clock must outlive the store.
    ManualTime &time_;
};

// Nothing of a signed-out account reaches the next one: not its ledger, not work it asked
// for that had not run yet, not a bind still reading the store.
TEST_F(TeamExitHistoryTest, ADetachedAccountLeavesNothingToTheNext)
{
    // Fields are the kind, team id, time in milliseconds and name. With this line saved
    // beforehand, the history of ov2 must hold exactly one entry after its bind.
    runTask(store->save("ov2", QStringLiteral("H\tkicked\tb1\t5\tB")));
    runTask(log.bind("ov1", store));
    runTask(log.retire(historyNotice("a1", TeamExitKind::Dissolved)));

    auto slow = std::make_shared<SlowTeamExitStore>(time);
    // A QCoro task starts running when it is called, so the bind is already inside the slow read
    // when the retire is asked for. Neither is awaited until after the detach, which is the order
    // under test.
    auto rebinding = log.bind("ov1", slow);               // reading the store
    auto late = log.retire(historyNotice("a2", TeamExitKind::Kicked)); // waiting behind it
    log.detach();
    EXPECT_FALSE(log.isBound());
    EXPECT_TRUE(log.history().isEmpty());
    EXPECT_FALSE(log.blocks("a1"));
    // Lets the read finish only after the detach. The resumed bind must notice that its account is
    // gone, and the retire behind it ends with false and writes nothing.
    time.advance(std::chrono::seconds(1));
    runTask(std::move(rebinding));
    EXPECT_FALSE(runTask(std::move(late)));
    EXPECT_FALSE(log.isBound()) << "a bind that was reading when the account went binds nothing";
    EXPECT_EQ(log.queuedCount(), 0);

    runTask(log.bind("ov2", store));
    const QList<TeamHistoryEntry> history = log.history();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].teamId, QStringLiteral("b1"));
    EXPECT_FALSE(log.blocks("a1") || log.blocks("a2"));
    // Detaching clears the memory, not the saved text: a1 was stored for ov1 before the detach and
    // stays there. The late a2 reached neither store.
    EXPECT_TRUE(stored().contains(QStringLiteral("H\tdissolved\ta1")));
    EXPECT_FALSE(stored().contains(QStringLiteral("a2")));
    EXPECT_TRUE(slow->inner.texts().isEmpty());
}

TEST(TeamExitTexts, HistoryLinesAndNames)
{
    // Left has no wording of its own and gets the general notice text; retiring a team with that
    // kind writes no history line.
    const QList<std::pair<TeamExitKind, QString>> lines = {
        {TeamExitKind::Dissolved, QStringLiteral("群已解散")},
        {TeamExitKind::Kicked, QStringLiteral("被移出群聊")},
        {TeamExitKind::Ended, QStringLiteral("群已失效 · 离线对账")},
        {TeamExitKind::Joined, QStringLiteral("入群")},
        {TeamExitKind::Transferred, QStringLiteral("群主转让")},
        {TeamExitKind::Manager, QStringLiteral("管理员变更")},
        {TeamExitKind::Left, QStringLiteral("群通知")},
    };
    for (const auto &[kind, text] : lines)
        EXPECT_EQ(teamExitHistoryLine(kind), text) << teamExitKindName(kind).toStdString();

    struct Named
    {
        QString name;
        QString teamId;
        QString shown;
    };
    // A name that is blank, or that only repeats the team id once both are trimmed, gives way to
    // the general 群聊. With an empty team id there is nothing to repeat, so the last case keeps
    // "t1".
    const QList<Named> names = {
        {QStringLiteral(" 周末 "), QStringLiteral("t1"), QStringLiteral("周末")},
        {QStringLiteral("  "), QStringLiteral("t1"), QStringLiteral("群聊")},
        {QStringLiteral("t1"), QStringLiteral(" t1 "), QStringLiteral("群聊")},
        {QStringLiteral("t1"), QStringLiteral(""), QStringLiteral("t1")},
    };
    for (const Named &n : names)
        EXPECT_EQ(teamHistoryDisplayName(n.name, n.teamId), n.shown) << n.name.toStdString();
}

TEST(TeamExitRows, AnEventIsAnOwnExitOnlyWhenItConcernsTheUser)
{
    struct Case
    {
        std::optional<TeamRefresh> refresh;
        QString self;
        std::optional<TeamExitKind> exit;
    };
    using K = TeamExitKind;
    // The last argument lists the accounts concerned. Without a list, a kick or a leave is the
    // user's own; with one, the trimmed own id must be in it. A dissolved team is an exit whoever
    // is listed, while Ended, a joining and a blank team id give none.
    const QList<Case> cases = {
        {teamRefreshOf("t1", std::nullopt, K::Kicked, false, {"ov2"}), "ov1", std::nullopt},
        {teamRefreshOf("t1", std::nullopt, K::Kicked, false, {"ov2", "ov1"}), " ov1 ", K::Kicked},
        {teamRefreshOf("t1", std::nullopt, K::Kicked), "ov1", K::Kicked},
        // Another member leaving is no exit of the user's (the leave lists who left).
        {teamRefreshOf("t1", std::nullopt, K::Left, false, {"ov2"}), "ov1", std::nullopt},
        {teamRefreshOf("t1", std::nullopt, K::Left), "ov1", K::Left},
        {teamRefreshOf("t1", std::nullopt, K::Dissolved, false, {"ov2"}), "ov1", K::Dissolved},
        {teamRefreshOf("t1", std::nullopt, K::Ended), "ov1", std::nullopt},
        {teamRefreshOf("t1", K::Joined, std::nullopt, true), "ov1", std::nullopt},
        {teamRefreshOf(" ", std::nullopt, K::Dissolved), "ov1", std::nullopt},
        {teamRefreshOf("t1", std::nullopt, K::Kicked, false, {"ov2"}), "", std::nullopt},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        // Stops the test before the next line would dereference an empty optional. Even the blank
        // team id yields a refresh; it is exitKindForSelf that turns it down.
        ASSERT_TRUE(cases[i].refresh) << i;
        EXPECT_EQ(exitKindForSelf(*cases[i].refresh, cases[i].self), cases[i].exit) << "case " << i;
    }
}

TEST(TeamExitRows, RetiredTeamRowsLeaveTheListByAnyOfTheirIds)
{
    ConversationSummary person;
    person.id = 4;
    person.peer.accid = QStringLiteral("t9"); // a person whose id looks like a team id
    const ConversationSummary byTeamId = historyTeamRow(QStringLiteral("t9"), std::nullopt);
    const ConversationSummary byImId = historyTeamRow(std::nullopt, QStringLiteral("ov1|2|t9"));
    const ConversationSummary other = historyTeamRow(QStringLiteral("t8"), std::nullopt);
    // Knows the plain id only, so byImId is dropped only if its conversation id ov1|2|t9 is first
    // cut down to t9.
    const TeamIdTest retired = [](const QString &id) { return id == QLatin1String("t9"); };

    EXPECT_EQ(withoutExitedTeams({person, byTeamId, other, byImId}, retired, QStringLiteral("ov1")),
              (QList<ConversationSummary>{person, other}));
    EXPECT_TRUE(conversationMatchesTeam(byImId, QStringLiteral(" ov1|2|t9 "), QStringLiteral("ov1")));
    EXPECT_FALSE(conversationMatchesTeam(other, QStringLiteral("t9"), QStringLiteral("ov1")));
    EXPECT_FALSE(conversationMatchesTeam(person, QStringLiteral("t9"), QStringLiteral("ov1")));
    EXPECT_FALSE(conversationMatchesTeam(byTeamId, QStringLiteral(" "), QStringLiteral("ov1")));

    // The log answers the same question from its own retired teams. A leave is enough for that,
    // although it writes no history line.
    TeamExitLog log;
    runTask(log.bind("ov1", std::make_shared<MemoryTeamExitStore>()));
    runTask(log.retire(historyNotice("t9", TeamExitKind::Left)));
    EXPECT_TRUE(log.blocksRow(byImId, QStringLiteral("ov1")));
    EXPECT_FALSE(log.blocksRow(person, QStringLiteral("ov1")));
}

} // namespace
} // namespace orvane::test
