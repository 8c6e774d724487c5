// The team panel beside an open team chat follows the team while it stays open: a member
// approved or removed elsewhere shows in its member grid without closing and opening it.
#include "desktop/panes/teams/dsk_team_panel.h"
#include "desktop/shell/dsk_shell_view.h"
#include "im/teams/team_events.h"
#include "live_page_fixture.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

const QString kTeamRoute = QStringLiteral("GET /api/v1/teams/55");

QByteArray teamWith(const char *extraMembers)
{
    return QByteArray(R"({"team_id":"55","name":"周末","owner_accid":"ov1","members":[)"
                      R"({"accid":"ov1","role":"owner"},{"accid":"ov2","role":"member"})")
           + extraMembers + "]}";
}

class LiveTeamPanelChangesTest : public LivePageFixture
{
protected:
    LiveTeamPanelChangesTest()
    {
        server.on(QStringLiteral("GET /api/v1/conversations"),
                  FakeReply::ok(R"({"items":[{"id":7,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"小二"}},)"
                                R"({"id":9,"conv_type":"team","peer":{"team_id":"55","name":"周末"}},)"
                                R"({"id":11,"conv_type":"team","peer":{"team_id":"66","name":"读书会"}}]})"));
        server.on(QStringLiteral("GET /api/v1/friends"), FakeReply::ok(R"({"items":[],"has_more":false})"));
        server.on(kTeamRoute, FakeReply::ok(teamWith("")));
        deps.home.teamEvents = &events;
    }

    // The open panel's members as their keys, once its read has landed.
    QStringList panelMembers()
    {
        QStringList keys;
        const auto &snapshot = page->shell().state().teamPanel().snapshot();
        if (snapshot) {
            for (const DskPerson &member : snapshot->members)
                keys.append(member.accid);
        }
        return keys;
    }
    DskTeamPanel *panelWidget() const
    {
        return page->findChild<DskTeamPanel *>(QStringLiteral("dsk-team-panel"));
    }

    TeamEventSource events;
};

TEST_F(LiveTeamPanelChangesTest, AMemberApprovedElsewhereShowsInTheOpenPanel)
{
    makePage();
    ASSERT_TRUE(spinUntil([&] { return !page->home().busy() && shownKeys().contains(QStringLiteral("t:55")); }));
    runTask(page->home().open(QStringLiteral("t:55")));
    ASSERT_TRUE(spinUntil([&] { return page->home().selectedKey() == QStringLiteral("t:55"); }));
    [[maybe_unused]] auto opening = page->shell().state().teamPanel().openTeam();
    ASSERT_TRUE(spinUntil([&] { return panelMembers() == QStringList{"ov1", "ov2"} && panelWidget(); }));
    const QPointer<DskTeamPanel> shown = panelWidget();
    const int reads = server.count(kTeamRoute);

    // Another team's news does not make the panel read again.
    Q_EMIT events.events(*teamRefreshOf(QStringLiteral("66"), TeamExitKind::Joined));
    QCoreApplication::processEvents();
    EXPECT_EQ(server.count(kTeamRoute), reads);

    // Its own team took a member in (approved from the console, or on another device).
    server.on(kTeamRoute, FakeReply::ok(teamWith(R"(,{"accid":"ov3","nickname":"陈晨","role":"member"})")));
    Q_EMIT events.events(*teamRefreshOf(QStringLiteral("55"), TeamExitKind::Joined));
    ASSERT_TRUE(spinUntil([&] { return panelMembers() == QStringList{"ov1", "ov2", "ov3"}; })) << panelMembers().join(' ').toStdString();
    EXPECT_EQ(server.count(kTeamRoute), reads + 1);
    ASSERT_TRUE(spinUntil([&] { return shown && shown->findChild<QWidget *>(QStringLiteral("dsk-team-member-ov3")); }));
    EXPECT_EQ(panelWidget(), shown.data()) << "the panel is the same one, its state kept";

    // And lost one: the IM side's event of a member leaving (the user stays).
    server.on(kTeamRoute, FakeReply::ok(teamWith("")));
    Q_EMIT events.events(*teamRefreshOf(QStringLiteral("55"), std::nullopt, TeamExitKind::Left, false, {"ov3"}));
    ASSERT_TRUE(spinUntil([&] { return panelMembers() == QStringList{"ov1", "ov2"}; }));

    // A closed panel reads nothing on the team's news.
    page->shell().state().teamPanel().closeTeam();
    const int closedReads = server.count(kTeamRoute);
    Q_EMIT events.events(*teamRefreshOf(QStringLiteral("55"), TeamExitKind::Joined));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(server.count(kTeamRoute), closedReads);
}

} // namespace
} // namespace orvane::test
