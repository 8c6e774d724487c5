/*
 * Feeds team changes to an SdkTeamEventSource and checks both of its outputs: the TeamRefresh
 * events it sends out and the entries it leaves in the exit ledger. The fixture collects the
 * events in a list. Tests change teams through the service and wait with nextEvent(), or emit SDK
 * signals by hand and read the list by index. History has to be read through settledHistory(),
 * because the ledger works asynchronously. Time comes from the fixture's clock, so the repeat
 * window can be stepped through without waiting.
 */
#include "im/teams/team_events.h"
#include "im/teams/team_exit_log.h"
#include "im/stores/team_exit_store.h"
#include "imsdk/nim_team_service.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_teams.h"
#include "run_task.h"
#include "team_sdk_fixture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

using Kind = TeamExitKind;

class TeamEventsTest : public TeamSdkTest
{
protected:
    // The service needs ov7 and ov8 as accounts before a test puts them in a team. The ledger is
    // bound to ov1 before the source is connected, so entries recorded later already have an
    // account and a store.
    TeamEventsTest()
    {
        for (const char *account : {"ov7", "ov8"})
            service->accounts().add(QString::fromLatin1(account), QStringLiteral("tok"));
        runTask(ledger.bind(QStringLiteral("ov1"), std::make_shared<MemoryTeamExitStore>()));
        QObject::connect(&source, &TeamEventSource::events, &source,
                         [this](const TeamRefresh &refresh) { received.append(refresh); });
    }

    // Waits for the SDK's pushes to arrive.
    const TeamRefresh &nextEvent()
    {
        // Events come back in arrival order: after two calls seen is 2, so the third call waits
        // for three entries and returns received[2].
        const qsizetype wanted = seen + 1;
        EXPECT_TRUE(spinUntil([&] { return received.size() >= wanted; }));
        // On a timeout a placeholder fills the slot, so the index below stays in range and the
        // caller's comparison fails with a readable value. The returned reference points into the
        // list and may not survive the next append.
        if (received.size() < wanted)
            received.append(TeamRefresh{QStringLiteral("<none>")});
        return received[seen++];
    }

    // The ledger works through one serial queue: an ignored entry behind the others shows
    // that they are done.
    QList<TeamHistoryEntry> settledHistory()
    {
        runTask(ledger.noteActivity(TeamHistoryEntry{QStringLiteral("flush"), Kind::Left, {}, 0}));
        return ledger.history();
    }

    // The defaults describe a bare refresh: a team id, no exit, no members, not joined, no
    // activity. The arguments follow the field order of TeamRefresh, so reordering that type
    // changes what they mean here.
    static TeamRefresh refresh(const QString &teamId, std::optional<Kind> exit = std::nullopt,
                               QStringList members = {}, bool joined = false,
                               std::optional<Kind> activity = std::nullopt)
    {
        return TeamRefresh{teamId, exit, members, joined, activity};
    }

    TeamExitLog ledger;
    // Declared after ledger because members are built in declaration order and the source is
    // handed the ledger.
    SdkTeamEventSource source{sdk.teamService(), ledger, time};
    QList<TeamRefresh> received;
    // Counts the events nextEvent() has handed out. Tests that index received directly do not move
    // it.
    qsizetype seen = 0;
};

TEST_F(TeamEventsTest, FollowsAllNineStreams) { EXPECT_EQ(source.subscriptions(), 9); }

TEST_F(TeamEventsTest, MembershipChangesOfOthersBecomeRefreshes)
{
    signIn(QStringLiteral("ov1"));
    createTeam(QStringLiteral("t1"), {QStringLiteral("ov1"), QStringLiteral("ov3"), QStringLiteral("ov7"),
                                      QStringLiteral("ov8")});
    EXPECT_EQ(nextEvent(), refresh("t1", std::nullopt, {}, true, Kind::Joined)) << "invited into the team";

    service->teams().kickMembers(QStringLiteral("t1"), QStringLiteral("ov2"), {QStringLiteral("ov7"), QStringLiteral("ov8")});
    // Two members removed in one call give one refresh that carries both ids, not one refresh per
    // member.
    EXPECT_EQ(nextEvent(), refresh("t1", Kind::Kicked, {"ov7", "ov8"}));

    service->teams().leave(QStringLiteral("t1"), QStringLiteral("ov3"));
    EXPECT_EQ(nextEvent(), refresh("t1", Kind::Left, {"ov3"}));

    service->teams().addMembers(QStringLiteral("t1"), QStringLiteral("ov2"), {QStringLiteral("ov3")});
    // The same Joined activity as for the invitation above, but joined stays false because ov3 is
    // not the signed-in user.
    EXPECT_EQ(nextEvent(), refresh("t1", std::nullopt, {}, false, Kind::Joined));

    NimTeam info = *service->teams().team(QStringLiteral("t1"));
    info.name = QStringLiteral("新名字");
    service->teams().updateInfo(QStringLiteral("t1"), QStringLiteral("ov2"), info);
    EXPECT_EQ(nextEvent(), refresh("t1"));

    service->teams().setManager(QStringLiteral("t1"), QStringLiteral("ov2"), QStringLiteral("ov3"), true);
    EXPECT_EQ(nextEvent(), refresh("t1", std::nullopt, {}, false, Kind::Manager));
}

TEST_F(TeamEventsTest, TheUsersOwnDeparturesCarryTheirKind)
{
    signIn(QStringLiteral("ov1"));
    createTeam(QStringLiteral("t1"), {QStringLiteral("ov1")});
    createTeam(QStringLiteral("t2"), {QStringLiteral("ov1")});
    // Uses up the two invitation events, so that the next call returns the kick.
    nextEvent();
    nextEvent();

    service->teams().kickMembers(QStringLiteral("t1"), QStringLiteral("ov2"), {QStringLiteral("ov1")});
    EXPECT_EQ(nextEvent(), refresh("t1", Kind::Kicked)) << "kicked, and no member ids";

    service->teams().dismiss(QStringLiteral("t2"), QStringLiteral("ov2"));
    EXPECT_EQ(nextEvent(), refresh("t2", Kind::Dissolved));
}

TEST_F(TeamEventsTest, CreatingATeamRefreshesIt)
{
    signIn(QStringLiteral("ov2"));
    createTeam(QStringLiteral("t9"), {});
    // The creator gets a bare refresh: neither the joined flag nor the Joined activity that an
    // invited user sees.
    EXPECT_EQ(nextEvent(), refresh("t9"));
}

TEST_F(TeamEventsTest, AnOwnerChangeIsOneHistoryLineWithinFiveSeconds)
{
    signIn(QStringLiteral("ov1"));
    createTeam(QStringLiteral("t1"), {QStringLiteral("ov1"), QStringLiteral("ov3")});
    nextEvent();
    ASSERT_EQ(settledHistory().size(), 1) << "the join";

    NimTeamMember owner;
    owner.teamId = QStringLiteral("t1");
    owner.accountId = QStringLiteral("ov3");
    owner.memberRole = NimTeamMemberRole::Owner;
    time.advance(std::chrono::seconds(1));
    Q_EMIT sdk.teamService().teamMemberInfoUpdated({owner});
    time.advance(std::chrono::seconds(3));
    Q_EMIT sdk.teamService().teamMemberInfoUpdated({owner});

    // The join plus two emits. Nothing is awaited here, because the source handles a hand-made
    // emit before Q_EMIT returns.
    ASSERT_EQ(received.size(), 3);
    EXPECT_EQ(received[1], refresh("t1", std::nullopt, {}, false, Kind::Transferred));
    EXPECT_EQ(received[2], received[1]) << "every event goes out, repeated or not";
    QList<TeamHistoryEntry> history = settledHistory();
    ASSERT_EQ(history.size(), 2);
    // The newest entry comes first: the transfer is at index 0, the earlier join behind it.
    EXPECT_EQ(history[0].kind, Kind::Transferred);
    EXPECT_EQ(history[0].teamId, QStringLiteral("t1"));

    // The first transfer was at second 1, the repeat at 4, and this one is at 7. It is six seconds
    // after the recorded line but three after the repeat, so the window runs from the line and the
    // repeat does not extend it.
    time.advance(std::chrono::seconds(3));
    Q_EMIT sdk.teamService().teamMemberInfoUpdated({owner});
    EXPECT_EQ(settledHistory().size(), 3) << "six seconds after the first line";
}

TEST_F(TeamEventsTest, EventIdsAreMadeCanonicalAndEmptyEventsDropped)
{
    // Three events with nothing to report: a blank team id, a kick with an empty member list, and
    // a member without a team id.
    NimTeam team;
    team.teamId = QStringLiteral("   ");
    Q_EMIT sdk.teamService().teamCreated(team);
    Q_EMIT sdk.teamService().teamMemberKicked(QStringLiteral("ov2"), {});
    Q_EMIT sdk.teamService().teamMemberInfoUpdated({NimTeamMember{}});
    EXPECT_TRUE(received.isEmpty());

    Q_EMIT sdk.teamService().teamDismissed(team);
    EXPECT_EQ(received.value(0), (TeamRefresh{std::nullopt, Kind::Dissolved})) << "an exit is worth an event";

    // Surrounding blanks are cut, and a full conversation id is reduced to its last part, so
    // ov1|2|t5 becomes t5.
    team.teamId = QStringLiteral(" 42 ");
    Q_EMIT sdk.teamService().teamInfoUpdated(team);
    team.teamId = QStringLiteral("ov1|2|t5");
    Q_EMIT sdk.teamService().teamInfoUpdated(team);
    ASSERT_EQ(received.size(), 3);
    EXPECT_EQ(received[1].teamId, QStringLiteral("42"));
    EXPECT_EQ(received[2].teamId, QStringLiteral("t5"));

    NimTeamMember ordinary;
    ordinary.teamId = QStringLiteral("t5");
    Q_EMIT sdk.teamService().teamMemberInfoUpdated({ordinary});
    EXPECT_EQ(received.value(3), refresh("t5")) << "no role worth a line";
    // Also shows that the dismissal without a team id above left no history line, although its
    // event went out.
    EXPECT_TRUE(settledHistory().isEmpty());
}

TEST_F(TeamEventsTest, TheProcessWideSourceIsMadeOnce)
{
    TeamEventSource &first = liveTeamEvents(sdk);
    EXPECT_EQ(&first, &liveTeamEvents(sdk));
    auto *followed = qobject_cast<SdkTeamEventSource *>(&first);
    ASSERT_NE(followed, nullptr);
    EXPECT_EQ(followed->subscriptions(), 9);
}

} // namespace
} // namespace orvane::test
