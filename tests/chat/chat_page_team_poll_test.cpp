/*
 * Counts what an open chat page reads from the server on each poll pass, and checks how live team
 * events reach it. A team page reads history and profile on every pass and its pins on every
 * seventh, while a one-to-one page reads no team route at all. Events of another team are ignored,
 * an exit of another member reloads the profile, and an exit of the own account goes to the
 * abandon hook.
 */
#include "chat_page_fixture.h"
#include "im/teams/team_exit_hub.h"

#include <QCoreApplication>

namespace orvane::test {
namespace {

const QString kTeamHistoryRoute = QStringLiteral("GET /api/v1/teams/t1/history");
const QString kTeamRoute = QStringLiteral("GET /api/v1/teams/t1");
const QString kTeamPinsRoute = QStringLiteral("GET /api/v1/teams/t1/pinned");

TEST_F(ChatPageTest, ATeamReadsItsPinsEverySeventhPassAndItsProfileOnEveryPass)
{
    server.on(kTeamHistoryRoute,
              FakeReply::ok(R"({"items":[{"id":1,"client_msg_id":"c1","body":"大家好",)"
                            R"("sent_at":"2024-03-07T08:00:01Z"}],"has_more":false,"notice":"只能看最近三天"})"));
    server.on(kTeamRoute, FakeReply::ok(R"({"team_id":"t1","name":"产品群","conversation_id":9})"));
    server.on(kTeamPinsRoute, FakeReply::ok(R"({"items":[]})"));
    auto state = open(teamRow());
    waitLoaded(*state);
    // Polling begins when the first load has ended, so the counts below start from a settled
    // state: one profile read and one pin read.
    ASSERT_TRUE(spinUntil([&] { return state->polling(); }));
    EXPECT_EQ(state->teamHint(), QStringLiteral("只能看最近三天"));
    ASSERT_TRUE(state->team().has_value());
    EXPECT_EQ(server.count(kTeamRoute), 1);
    EXPECT_EQ(server.count(kTeamPinsRoute), 1);

    // Holds the running total of pin reads after each pass, which shows at which pass a read
    // happened and not just how many there were.
    QList<int> pinReadsAfterPass;
    for (int pass = 1; pass <= 14; ++pass) {
        pollPass(*state);
        pinReadsAfterPass.append(server.count(kTeamPinsRoute));
        EXPECT_EQ(server.count(kTeamRoute), 1 + pass);
    }
    // The load made the first read; the total rises at pass 7 and again at pass 14.
    EXPECT_EQ(pinReadsAfterPass, (QList<int>{1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 3}));
    // One read by the load and 14 by the passes. The route of the one-to-one history stays unused.
    EXPECT_EQ(server.count(kTeamHistoryRoute), 15) << "one team page per pass";
    EXPECT_EQ(server.count(kChatPageRoute), 0);
}

TEST_F(ChatPageTest, AOneToOnePollReadsNeitherPinsNorATeam)
{
    server.on(kChatPageRoute, FakeReply::ok(chatPage({}, false)));
    auto state = open(personRow());
    waitLoaded(*state);
    // Seven passes, because that is where a team page would read its pins again.
    for (int pass = 0; pass < 7; ++pass)
        pollPass(*state);
    for (const RecordedRequest &request : server.requests())
        EXPECT_FALSE(request.path.startsWith(QStringLiteral("/api/v1/teams"))) << request.path.toStdString();
}

TEST_F(ChatPageTest, LiveTeamEventsReloadTheTeamOrLeaveItOnlyForThisTeamAndThisAccount)
{
    server.on(kTeamHistoryRoute, FakeReply::ok(R"({"items":[],"has_more":false})"));
    server.on(kTeamRoute, FakeReply::ok(R"({"team_id":"t1","name":"产品群"})"));
    server.on(kTeamPinsRoute, FakeReply::ok(R"({"items":[]})"));
    auto state = open(teamRow());
    waitLoaded(*state);
    ASSERT_TRUE(spinUntil([&] { return state->polling(); })) << "the first load has ended";
    QList<TeamExitKind> left;
    // Replaces the page's own way of leaving with a recorder. The team is not abandoned here, so a
    // second exit can still be observed.
    state->hooks().abandonOpenTeam = [&left](TeamExitKind kind) { left.append(kind); };
    const int teamReads = server.count(kTeamRoute);

    TeamRefresh other;
    other.teamId = QStringLiteral("t2");
    // Must cause no read. It is sent before the event that does, so a wrong extra read would show
    // in the count that follows.
    Q_EMIT teamEvents.events(other);
    TeamRefresh someoneKicked;
    someoneKicked.teamId = QStringLiteral("t1");
    someoneKicked.exit = TeamExitKind::Kicked;
    someoneKicked.memberIds = {QStringLiteral("ov3")};
    Q_EMIT teamEvents.events(someoneKicked);
    ASSERT_TRUE(spinUntil([&] { return server.count(kTeamRoute) == teamReads + 1; }));

    TeamRefresh meKicked = someoneKicked;
    meKicked.memberIds = {QStringLiteral("ov1")};
    Q_EMIT teamEvents.events(meKicked);
    TeamExitHub::instance().add(TeamExitNotice{QStringLiteral("t2"), TeamExitKind::Dissolved, QString(), 0});
    // The team id is compared without its surrounding spaces, while the notice for t2 before it is
    // ignored.
    TeamExitHub::instance().add(TeamExitNotice{QStringLiteral(" t1 "), TeamExitKind::Dissolved, QString(), 0});
    QCoreApplication::processEvents();
    EXPECT_EQ(left, (QList<TeamExitKind>{TeamExitKind::Kicked, TeamExitKind::Dissolved}));
    // Own exits do not reload the profile: the count is still the one read caused by the exit of
    // ov3.
    EXPECT_EQ(server.count(kTeamRoute), teamReads + 1);
}

} // namespace
} // namespace orvane::test
