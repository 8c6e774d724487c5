// The member count under an open team chat's title follows the team's member events: the row
// of the team takes the count of the team's record at once, without the list's next reload.
#include "core/async/sleep.h"
#include "desktop/shell/dsk_shell_view.h"
#include "im/teams/team_events.h"
#include "live_page_fixture.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

class LiveTeamMemberCountTest : public LivePageFixture
{
protected:
    LiveTeamMemberCountTest()
    {
        server.on(QStringLiteral("GET /api/v1/conversations"),
                  FakeReply::ok(R"({"items":[{"id":7,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"小二"}},)"
                                R"({"id":9,"conv_type":"team","peer":{"team_id":"55","name":"周末","member_count":2}},)"
                                R"({"id":11,"conv_type":"team","peer":{"team_id":"66","name":"读书会","member_count":5}}]})"));
        server.on(QStringLiteral("GET /api/v1/friends"), FakeReply::ok(R"({"items":[],"has_more":false})"));
        server.on(QStringLiteral("GET /api/v1/teams/55"),
                  FakeReply::ok(R"({"team_id":"55","name":"周末","owner_accid":"ov1","member_count":2})"));
        deps.home.teamEvents = &events;
        deps.home.teamMemberCount = [this](QString teamId, bool) -> QCoro::Task<std::optional<int>> {
            reads.append(teamId);
            co_return recorded.value(teamId);
        };
    }

    // The "n 人" line of the open conversation's head; empty when none is shown.
    QString headCount() const
    {
        auto *label = page->findChild<QLabel *>(QStringLiteral("dsk-stage-members"));
        return label ? label->text() : QString();
    }
    std::optional<int> rowCount(const QString &key) const
    {
        for (const DskRow &row : page->home().rows()) {
            if (row->peer.teamId == key)
                return row->peer.memberCount;
        }
        return std::nullopt;
    }

    TeamEventSource events;
    QHash<QString, std::optional<int>> recorded;
    QStringList reads;
};

TEST_F(LiveTeamMemberCountTest, MemberEventsRecountTheOpenTeamsHead)
{
    makePage();
    ASSERT_TRUE(spinUntil([&] { return !page->home().busy() && shownKeys().contains(QStringLiteral("t:55")); }));
    runTask(page->home().open(QStringLiteral("t:55")));
    ASSERT_TRUE(spinUntil([&] { return headCount() == QStringLiteral("2 人"); })) << headCount().toStdString();

    // A member joined: the IM client's record of the team counts three.
    recorded.insert(QStringLiteral("55"), 3);
    Q_EMIT events.events(*teamRefreshOf(QStringLiteral("55"), TeamExitKind::Joined, std::nullopt, false, {"ov3"}));
    ASSERT_TRUE(spinUntil([&] { return headCount() == QStringLiteral("3 人"); })) << headCount().toStdString();
    EXPECT_EQ(reads, QStringList{QStringLiteral("55")});
    EXPECT_EQ(rowCount(QStringLiteral("66")), 5) << "another team's row keeps its count";

    // One left (the user stays).
    recorded.insert(QStringLiteral("55"), 2);
    Q_EMIT events.events(*teamRefreshOf(QStringLiteral("55"), std::nullopt, TeamExitKind::Left, false, {"ov3"}));
    ASSERT_TRUE(spinUntil([&] { return headCount() == QStringLiteral("2 人"); })) << headCount().toStdString();

    // A record that knows no count, and a team without a row, change nothing and read nothing.
    recorded.insert(QStringLiteral("55"), std::nullopt);
    Q_EMIT events.events(*teamRefreshOf(QStringLiteral("55"), TeamExitKind::Joined));
    Q_EMIT events.events(*teamRefreshOf(QStringLiteral("77"), TeamExitKind::Joined));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(headCount(), QStringLiteral("2 人"));
    EXPECT_FALSE(reads.contains(QStringLiteral("77")));
}

// The page goes while the team's record is being read: the late count touches nothing.
TEST_F(LiveTeamMemberCountTest, APageThatGoesWhileTheCountIsReadIgnoresIt)
{
    bool asked = false;
    deps.home.teamMemberCount = [&](QString, bool) -> QCoro::Task<std::optional<int>> {
        asked = true;
        co_await sleepFor(time, std::chrono::seconds(1));
        co_return 9;
    };
    makePage();
    ASSERT_TRUE(spinUntil([&] { return !page->home().busy() && shownKeys().contains(QStringLiteral("t:55")); }));
    Q_EMIT events.events(*teamRefreshOf(QStringLiteral("55"), TeamExitKind::Joined));
    ASSERT_TRUE(asked);
    // Only the count is left in flight: the rows' team faces, fetched on this test's clock, end first.
    ASSERT_TRUE(spinUntil([&] { return !page->home().teamFaces().anyInFlight(); }));
    page.reset();
    time.advance(std::chrono::seconds(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(page, nullptr);
}

} // namespace
} // namespace orvane::test
