/*
 * Renders the team panel on its own, without a shell around it, as an owner, a manager and a
 * member would see it, and once more while it loads. One made-up team feeds the first three
 * pictures, and only the viewer's id and rights differ between them. Besides checking that a
 * picture has content, the test searches the panel's labels for texts of the team, so a panel
 * drawn without its data fails.
 */
#include "desktop/panes/teams/dsk_team_panel.h"
#include "shot.h"
#include "shot_font.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

namespace orvane {
namespace {

DskPerson shotMember(const QString &accid, const QString &name, const QString &role, bool banned = false)
{
    DskPerson person;
    person.accid = accid;
    person.name = name;
    person.role = role;
    person.chatBanned = banned;
    return person;
}

// An owner counts as a manager too, whatever `manager` says. The owner's team also gets chat-ban
// mode 1 where the others get 0, so the pictures cover both values.
DskTeamSnapshot shotTeam(const QString &self, bool owner, bool manager)
{
    DskTeamSnapshot team;
    team.teamId = QStringLiteral("design");
    team.name = QStringLiteral("产品设计组");
    team.announcement = QStringLiteral("周五下午三点评审新版首页，请提前看完稿子。");
    team.selfAccid = self;
    team.viewerIsOwner = owner;
    team.viewerIsManager = owner || manager;
    team.memberCount = 5;
    team.chatBannedMode = owner ? 1 : 0;
    team.inviteMode = 0;
    // Spans are minutes of the day, start then end: 540 to 720 is 09:00 to 12:00. The second
    // starts at 1320 (22:00) and ends at 360 (06:00), so it runs past midnight.
    team.speakWindows = {{540, 720}, {1320, 360}};
    team.members = {shotMember(QStringLiteral("o1"), QStringLiteral("老周"), QStringLiteral("owner")),
                    shotMember(QStringLiteral("m1"), QStringLiteral("王芳"), QStringLiteral("manager")),
                    shotMember(QStringLiteral("u1"), QStringLiteral("李雷"), QStringLiteral("member"), true),
                    shotMember(QStringLiteral("u2"), QStringLiteral("陈静 一个很长很长很长很长的群昵称"),
                               QStringLiteral("member")),
                    shotMember(QStringLiteral("u3"), QStringLiteral("韩梅梅"), QStringLiteral("member"))};
    return team;
}

// A label inside `panel` that shows `text`.
bool teamShotShows(const QWidget &panel, const QString &text)
{
    // `isVisibleTo` asks whether the label would show with the panel, so a label scrolled out of
    // view still counts. A part of the text is enough to match.
    for (const QLabel *label : panel.findChildren<QLabel *>())
        if (label->isVisibleTo(&panel) && label->text().contains(text))
            return true;
    return false;
}

// The panel for an owner, a manager and a member, and while it loads, as shown (kept under
// ORVANE_SNAPSHOT_DIR for a look by eye).
TEST(TeamPanelShots, OwnerManagerAndMember)
{
    const test::ShotFont shotFont;
    struct Shot
    {
        QString file;
        QString self;
        bool owner;
        bool manager;
        bool openModes;
    };
    const QList<Shot> shots = {{QStringLiteral("team-panel-owner.png"), QStringLiteral("o1"), true, true, true},
                               {QStringLiteral("team-panel-manager.png"), QStringLiteral("m1"), false, true, false},
                               {QStringLiteral("team-panel-member.png"), QStringLiteral("u2"), false, false, false}};
    for (const Shot &shot : shots) {
        DskTeamPanelInputs inputs;
        inputs.team = shotTeam(shot.self, shot.owner, shot.manager);
        // The flag is true for the owner's shot as well, so only the member's picture has the
        // unmuted state.
        inputs.muted = shot.manager;
        inputs.actions.onMute = [](bool) {};
        inputs.actions.onOwnerSend = [] {};
        inputs.actions.onClear = [] {};
        inputs.actions.onClose = [] {};
        inputs.actions.onSpeakWindows = [](QList<SpeakSpan> w) -> QCoro::Task<QList<SpeakSpan>> { co_return w; };
        inputs.actions.onChatBannedMode = [](int) -> QCoro::Task<void> { co_return; };
        DskTeamPanel panel(inputs, DskTeamPanelAsk{});
        // Only the owner's picture is taken with the mute list opened.
        if (shot.openModes)
            panel.state().toggleMuteList();
        // Tall enough to show every section at once.
        panel.resize(DskTeamPanel::kWidth, 1480);
        panel.show();
        // Lets pending layout and paint events run before the picture is taken.
        QApplication::processEvents();
        SCOPED_TRACE(shot.file.toStdString());
        EXPECT_TRUE(test::shotShowsContent(panel, shot.file));
        for (const QString &text : {QStringLiteral("产品设计组"), QStringLiteral("周五下午三点评审"), QStringLiteral("老周"),
                                    QStringLiteral("韩梅梅")})
            EXPECT_TRUE(teamShotShows(panel, text)) << text.toStdString();
    }
    DskTeamPanelInputs loading;
    // No team is given here, so the member name checked below must not appear.
    loading.loading = true;
    DskTeamPanel panel(loading, DskTeamPanelAsk{});
    panel.resize(DskTeamPanel::kWidth, 620);
    panel.show();
    QApplication::processEvents();
    EXPECT_TRUE(test::shotShowsContent(panel, QStringLiteral("team-panel-loading.png")));
    EXPECT_FALSE(teamShotShows(panel, QStringLiteral("老周")));
}

} // namespace
} // namespace orvane
