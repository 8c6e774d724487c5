/*
 * Exercises the team card in three settings: as a bare pane built from a state object, on the
 * stage of a whole shell view, and as a dialog over a plain window. Small builders supply one
 * three-member team and actions that finish at once, so the cases differ in who manages the team
 * and which actions are offered. Widgets are found by object name and clicked or sent keys, and
 * the event queue is pumped after each such step before the result is read. The last test also
 * takes a picture of each card.
 */
#include "card_chat_fixture.h"
#include "desktop/panes/cards/dsk_person_card.h"
#include "desktop/panes/cards/dsk_team_card.h"
#include "desktop/panes/cards/dsk_team_card_state.h"
#include "desktop/shell/dsk_shell_view.h"
#include "shot.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace orvane {
namespace {

// Runs eight passes instead of one, because handling one event or resuming a coroutine can post
// another that needs its own turn. It waits for no condition, so work that needs more than eight
// turns is not finished when it returns. Called outside an event loop, it also leaves
// deleteLater() deletions pending, which matters to the dialog test below.
void teamCardsPump()
{
    for (int i = 0; i < 8; ++i)
        QCoreApplication::processEvents();
}

// The name is the accid in capitals, so "a" is shown as "A" and no member goes without a name.
DskPerson teamCardsMember(const QString &accid, const QString &role)
{
    DskPerson person;
    person.accid = accid;
    person.name = accid.toUpper();
    person.role = role;
    return person;
}

// Managing is a flag of its own and is not worked out from the roles, so the same three members
// serve both kinds of viewer. The member count is left unset on purpose for the title check, which
// expects the list to be counted.
DskTeamSnapshot teamCardsSnapshot(bool manager)
{
    DskTeamSnapshot snapshot;
    snapshot.teamId = QStringLiteral("team1");
    snapshot.name = QStringLiteral("设计组");
    snapshot.viewerIsManager = manager;
    snapshot.members = {teamCardsMember(QStringLiteral("a"), QStringLiteral("owner")),
                        teamCardsMember(QStringLiteral("b"), QStringLiteral("member")),
                        teamCardsMember(QStringLiteral("c"), QStringLiteral("member"))};
    return snapshot;
}

// Completes without suspending, so an action built on it is over as soon as it is called.
QCoro::Task<void> teamCardsNothing()
{
    co_return;
}

// The name is taken by value so that the coroutine frame owns it and no caller's string has to
// outlive the call. The saved team keeps the manager flag, as a real rename would not change who
// manages.
QCoro::Task<DskTeamSnapshot> teamCardsSaved(QString name)
{
    DskTeamSnapshot snapshot = teamCardsSnapshot(true);
    snapshot.name = name;
    co_return snapshot;
}

TEST(CardsTeamPane, ManagementEntriesNeedAManagerAndTheirActions)
{
    struct Case
    {
        bool manager;
        bool manage;
        bool save;
    };
    // Each button needs both the manager flag and its own action. Row two gives a manager without
    // the manage action, so only the edit button is expected; row four gives both actions to a
    // viewer who is no manager, so neither is.
    const QList<Case> cases = {
        {true, true, true}, {true, false, true}, {true, true, false}, {false, true, true}, {false, false, false},
    };
    for (const Case &c : cases) {
        DskTeamCardActions actions;
        actions.snapshot = teamCardsSnapshot(c.manager);
        actions.message = [] {};
        // An action that is not offered stays unset, and that is what the pane has to notice.
        if (c.manage)
            actions.manage = [] { return teamCardsNothing(); };
        if (c.save)
            actions.saveProfile = [](QString name, QString) { return teamCardsSaved(name); };
        // Declared before the pane because the pane is given its address: locals go in reverse
        // order, so the pane is destroyed first.
        DskTeamCardState state;
        state.present(std::move(actions));
        std::unique_ptr<QWidget> pane(dskTeamCardPane(&state, [] {}));
        teamCardsPump();
        // Names the failing row, since all rows share the same expectations: row two reads
        // "manager 1 manage 0 save 1".
        const std::string label = QStringLiteral("manager %1 manage %2 save %3")
                                      .arg(c.manager)
                                      .arg(c.manage)
                                      .arg(c.save)
                                      .toStdString();
        EXPECT_EQ(pane->findChild<QWidget *>(QStringLiteral("dsk-team-card-manage")) != nullptr, c.manager && c.manage)
            << label;
        EXPECT_EQ(pane->findChild<QWidget *>(QStringLiteral("dsk-team-card-edit")) != nullptr, c.manager && c.save)
            << label;
        // A member count of 0 counts the members instead.
        EXPECT_EQ(pane->findChild<QLabel *>(QStringLiteral("dsk-team-card-title"))->text(),
                  QStringLiteral("聊天信息(3)"));
    }
}

// The open team conversation, whose team the viewer manages.
TEST(CardsTeamStage, ManageClosesOnlyTheCardThenOpensTheTeamPanel)
{
    DskListEntry row;
    row.key = QStringLiteral("t:team1");
    row.peerId = QStringLiteral("team1");
    row.title = QStringLiteral("设计组");
    row.isTeam = true;
    DskThreadBoard threads;
    threads.rows = {row};
    threads.selectedKey = row.key;
    DskTeamBoard teams;
    // Both loaders give the same managed team, so the manage button is there whichever of them the
    // card or the panel reads.
    teams.loadOpened = []() -> QCoro::Task<DskTeamSnapshot> { co_return teamCardsSnapshot(true); };
    teams.loadById = [](QString) -> QCoro::Task<DskTeamSnapshot> { co_return teamCardsSnapshot(true); };
    DskDesktopShell inputs;
    inputs.ports = createDskPortsFor();
    inputs.threads = threads;
    inputs.teams = teams;
    DskDesktopShellView view(inputs);
    view.resize(1024, 620);
    view.show();
    teamCardsPump();
    view.state().cards().presentStageTeam(row);
    teamCardsPump();
    QWidget *manage = view.findChild<QWidget *>(QStringLiteral("dsk-team-card-manage"));
    // An assertion and not an expectation, because the next line dereferences the button.
    ASSERT_TRUE(manage);
    QTest::mouseClick(manage, Qt::LeftButton, Qt::NoModifier, manage->rect().center());
    teamCardsPump();
    // Three separate results: the stage holds no card, the panel has opened, and the card's widget
    // is gone from the view and not merely hidden.
    EXPECT_FALSE(view.state().cards().stageCardShown());
    EXPECT_TRUE(view.state().teamPanel().isOpen());
    EXPECT_FALSE(view.findChild<QWidget *>(QStringLiteral("dsk-team-card")));
}

// A host that opens team profiles gets "群资料" on the card: the card goes and the host is asked
// for that team's profile over the window.
TEST(CardsTeam, TheProfileButtonClosesTheCardAndOpensTheTeamsProfile)
{
    DskListEntry row;
    row.key = QStringLiteral("t:team1");
    row.peerId = QStringLiteral("team1");
    row.title = QStringLiteral("设计组");
    row.isTeam = true;
    DskThreadBoard threads;
    threads.rows = {row};
    DskTeamBoard teams;
    // The viewer is no manager here, so the profile button is shown to depend on the host's
    // callback and not on managing.
    teams.loadById = [](QString) -> QCoro::Task<DskTeamSnapshot> { co_return teamCardsSnapshot(false); };
    DskDesktopShell inputs;
    inputs.ports = createDskPortsFor();
    inputs.threads = threads;
    inputs.teams = teams;
    // Both are captured by reference in the callback, so they are declared before the view and
    // outlive it.
    QStringList asked;
    QWidget *askedFrom = nullptr;
    inputs.openTeamProfile = [&](QWidget *from, const QString &teamId, const QString &title) {
        asked = {teamId, title};
        askedFrom = from;
    };
    DskDesktopShellView view(inputs);
    view.resize(1024, 620);
    view.show();
    teamCardsPump();
    view.state().cards().presentStageTeam(row);
    teamCardsPump();
    QWidget *profile = view.findChild<QWidget *>(QStringLiteral("dsk-team-card-profile"));
    ASSERT_TRUE(profile);
    QTest::mouseClick(profile, Qt::LeftButton, Qt::NoModifier, profile->rect().center());
    teamCardsPump();
    EXPECT_EQ(asked, (QStringList{QStringLiteral("team1"), QStringLiteral("设计组")}));
    // The host is handed the top-level window, not the card or its button, which are on their way
    // out when it is called.
    EXPECT_EQ(askedFrom, view.window());
    EXPECT_FALSE(view.state().cards().stageCardShown());
}

// Set ORVANE_SNAPSHOT_DIR to look at both cards as dialogs and on the stage.
TEST(CardsShots, DialogsAndStagePanes)
{
    QWidget window;
    window.resize(1024, 720);
    window.show();
    DskPerson person;
    person.accid = QStringLiteral("lin");
    person.name = QStringLiteral("林晓");
    person.account = QStringLiteral("lin_0427");
    person.gender = 2;
    person.signature = QStringLiteral("把每件小事做好");
    person.remark = QStringLiteral("设计 · 林工");
    person.hasSession = true;
    DskPersonCardActions personActions;
    // The store is passed on by reference, so this owner has to stay in scope while the card may
    // use it.
    const std::unique_ptr<ChatAlertStore> alerts = test::memoryAlertStore();
    personActions.chat = test::cardChatOf(QStringLiteral("p:lin"), *alerts, true);
    personActions.message = [] { return teamCardsNothing(); };
    showDskPersonCard(&window, person, personActions);
    teamCardsPump();
    EXPECT_TRUE(test::shotShowsContent(window, QStringLiteral("card-person.png")));
    // Closes the person card through its veil, so that it does not cover the team cards that
    // follow.
    QTest::keyClick(window.findChild<QWidget *>(QStringLiteral("dsk-person-card-veil")), Qt::Key_Escape);
    teamCardsPump();
    for (const bool manager : {true, false}) {
        DskTeamCardActions actions;
        actions.snapshot = teamCardsSnapshot(manager);
        actions.snapshot.levelName = QStringLiteral("高级群");
        actions.snapshot.announcement = QStringLiteral("周五下午三点评审，请提前看稿。");
        // Nine more members join the three of the snapshot, which makes 12. The first of them has
        // the role "manager" and the other eight have an empty role.
        for (int i = 0; i < 9; ++i)
            actions.snapshot.members.append(
                teamCardsMember(QStringLiteral("m%1").arg(i), i == 0 ? QStringLiteral("manager") : QString()));
        actions.title = QStringLiteral("设计组");
        actions.message = [] {};
        // Both actions are given in both rounds, so the manager flag alone accounts for what
        // differs between the two pictures.
        actions.manage = [] { return teamCardsNothing(); };
        actions.saveProfile = [](QString name, QString) { return teamCardsSaved(name); };
        showDskTeamCard(&window, actions);
        teamCardsPump();
        EXPECT_TRUE(test::shotShowsContent(window, manager ? QStringLiteral("card-team-manager.png")
                                                            : QStringLiteral("card-team-member.png")));
        QTest::keyClick(window.findChild<QWidget *>(QStringLiteral("dsk-team-card-veil")), Qt::Key_Escape);
        teamCardsPump();
        // The closed card goes now, so that the next Esc finds the next card.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.findChild<QWidget *>(QStringLiteral("dsk-team-card-veil")), nullptr);
    }

    DskListEntry row;
    row.key = QStringLiteral("t:team1");
    row.peerId = QStringLiteral("team1");
    row.title = QStringLiteral("设计组");
    row.isTeam = true;
    // Matches the 12 members of the dialogs above. No team loader is set below, so the row itself
    // has to supply the count and the title.
    row.memberCount = 12;
    DskListEntry personRow;
    personRow.key = QStringLiteral("p:lin");
    personRow.peerId = QStringLiteral("lin");
    personRow.title = QStringLiteral("林晓");
    DskThreadBoard threads;
    threads.rows = {personRow, row};
    DskContactBoard contacts;
    contacts.people = {person};
    DskDesktopShell inputs;
    inputs.ports = createDskPortsFor();
    inputs.threads = threads;
    inputs.contacts = contacts;
    inputs.teams = DskTeamBoard{};
    DskDesktopShellView view(inputs);
    view.resize(1024, 620);
    view.show();
    view.state().cards().presentStagePerson(person);
    teamCardsPump();
    EXPECT_TRUE(test::shotShowsContent(view, QStringLiteral("card-stage-person.png")));
    // Presented while the person card is still up, so it has to take that card's place without a
    // close in between.
    view.state().cards().presentStageTeam(row);
    teamCardsPump();
    EXPECT_TRUE(test::shotShowsContent(view, QStringLiteral("card-stage-team.png")));
}

} // namespace
} // namespace orvane
