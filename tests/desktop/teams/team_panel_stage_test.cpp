/*
 * Runs the team panel inside a whole desktop shell, against a team board faked by the fixture.
 * `show` builds the view and `select` hands it fresh inputs, as a refresh would; both let queued
 * events finish before returning. Loads sleep on a manual clock, so a test decides with `pass`
 * when an answer arrives and can make an older one land after a newer one. The board's functions
 * append to `calls`, which is how tests see what was asked and in which order. Fixture fields such
 * as `self`, `designDelay` and `teamChanges` shape the answers and must be set before the call
 * that should use them.
 */
#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"
#include "core/async/sleep.h"
#include "core/transport/errors.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/controls/dsk_filter_dropdown.h"
#include "desktop/panes/teams/dsk_team_panel.h"
#include "desktop/shell/dsk_shell_view.h"
#include "desktop/shell/dsk_stage.h"
#include "manual_time.h"
#include "shot.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;

DskListEntry stageRow(const QString &key, const QString &title, bool team)
{
    DskListEntry entry;
    entry.key = key;
    entry.title = title;
    // Drops the two-character prefix of the key: "t:design" gives the peer id "design".
    entry.peerId = key.mid(2);
    entry.isTeam = team;
    if (team)
        entry.memberCount = 3;
    entry.preview = QStringLiteral("收到");
    return entry;
}

DskPerson stagePerson(const QString &accid, const QString &name, const QString &role)
{
    DskPerson person;
    person.accid = accid;
    person.name = name;
    person.role = role;
    return person;
}

DskTeamSnapshot stageTeam(const QString &teamId, const QString &name, const QString &self)
{
    DskTeamSnapshot team;
    team.teamId = teamId;
    team.name = name;
    team.selfAccid = self;
    // Only the viewer "o1" gets rights here; "m1" has the manager role in the list, but viewing as
    // "m1" would not set `viewerIsManager`.
    team.viewerIsOwner = self == QLatin1String("o1");
    team.viewerIsManager = team.viewerIsOwner;
    team.memberCount = 3;
    team.members = {stagePerson(QStringLiteral("o1"), QStringLiteral("老周"), QStringLiteral("owner")),
                    stagePerson(QStringLiteral("m1"), QStringLiteral("王芳"), QStringLiteral("manager")),
                    stagePerson(QStringLiteral("u1"), QStringLiteral("李雷"), QStringLiteral("member"))};
    return team;
}

// A shell at the window's minimum size whose team board records its calls; loads of the
// opened team take `loadDelay` of the test's time.
class TeamPanelStageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        chat = new QLabel(QStringLiteral("chat"));
        deps.trace = &ring;
        deps.clock = &time;
    }
    void TearDown() override
    {
        // A reload still sleeping on the manual clock would never end and leak its frame.
        for (int turn = 0; view && turn < 3; ++turn)
            pass(std::chrono::seconds(1));
        // The view goes first, as it may own the chat widget by then. If it deleted the chat, the
        // `QPointer` is null and the delete below does nothing; if not, the chat is freed here.
        view.reset();
        delete chat.data();
    }

    // Builds a complete set of inputs on every call, always around the same chat widget. The
    // board's functions capture the fixture, so they read most of its fields when they run, while
    // `teamChanges` is copied now. A test must therefore raise that count before it calls
    // `select`.
    DskDesktopShell inputsFor(std::optional<QString> selected)
    {
        DskDesktopShell inputs;
        inputs.ports = ports;
        DskThreadBoard threads;
        threads.rows = {stageRow(QStringLiteral("t:design"), QStringLiteral("产品设计组"), true),
                        stageRow(QStringLiteral("t:ops"), QStringLiteral("运营组"), true),
                        stageRow(QStringLiteral("p:zhou"), QStringLiteral("周明"), false)};
        // The counter gives the first row a new preview on every call, so two calls with the same
        // selection still differ, as when a message comes in.
        threads.rows[0].preview = QStringLiteral("第 %1 条").arg(++refreshes);
        threads.selectedKey = selected;
        threads.chat = chat;
        inputs.threads = threads;
        DskTeamBoard teams;
        const QString key = selected.value_or(QString());
        teams.loadOpened = [this, key]() -> QCoro::Task<DskTeamSnapshot> {
            calls.append(QStringLiteral("load ") + key);
            // The list is copied before the sleep, so a slow read answers with the members of the
            // moment it began. That is what makes a stale answer recognisable.
            const QList<DskPerson> joined = newcomers; // as the server has them now
            // The delay is read once, as the load starts. Changing `designDelay` later affects
            // only loads that begin after that, so two loads can overlap and finish in reverse
            // order.
            co_await sleepFor(time, key == QLatin1String("t:design") ? designDelay : 100ms);
            if (key == QLatin1String("t:ops"))
                co_return stageTeam(QStringLiteral("ops"), QStringLiteral("运营组"), self);
            DskTeamSnapshot team = stageTeam(QStringLiteral("design"), QStringLiteral("产品设计组"), self);
            team.members += joined;
            co_return team;
        };
        teams.openedTeamChanges = teamChanges;
        teams.editTeam = [this](std::optional<QString> name, std::optional<QString>) -> QCoro::Task<DskTeamSnapshot> {
            calls.append(QStringLiteral("edit ") + name.value_or(QString()));
            DskTeamSnapshot team = stageTeam(QStringLiteral("design"), name.value_or(QString()), self);
            co_return team;
        };
        teams.setManager = [this](DskPerson person, bool grant) -> QCoro::Task<void> {
            calls.append(QStringLiteral("manager %1 %2").arg(person.accid).arg(grant));
            co_return;
        };
        // The call is recorded before it fails. The unreachable `co_return` makes the lambda a
        // coroutine, so the error travels in the task and reaches whoever awaits it, rather than
        // being thrown out of the call itself.
        teams.removeMember = [this](DskPerson person) -> QCoro::Task<void> {
            calls.append(QStringLiteral("remove ") + person.accid);
            throw StateError(QStringLiteral("没有权限"));
            co_return;
        };
        teams.leaveTeam = [this]() -> QCoro::Task<void> {
            calls.append(QStringLiteral("leave"));
            co_return;
        };
        // The answer is the same span whatever was sent, so a test can tell a list taken from the
        // reply from one kept from the request.
        teams.setSpeakWindows = [this](QList<SpeakSpan> windows) -> QCoro::Task<QList<SpeakSpan>> {
            calls.append(QStringLiteral("windows %1").arg(windows.size()));
            co_return QList<SpeakSpan>{{480, 1020}}; // what the server keeps
        };
        inputs.teams = teams;
        return inputs;
    }

    void show(std::optional<QString> selected)
    {
        view = std::make_unique<DskDesktopShellView>(inputsFor(selected), deps);
        view->resize(1024, 620);
        view->show();
        settle();
    }
    // Needs a view, so `show` has to come first.
    void select(std::optional<QString> selected)
    {
        view->setInputs(inputsFor(selected));
        settle();
    }
    void settle()
    {
        // Several rounds, because handling one event can queue others. Objects released with
        // `deleteLater` are not freed by `processEvents` here, so their delete events are sent
        // explicitly; otherwise a lookup could still find a panel that was already closed.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Moves the clock first and then lets the woken coroutines and the resulting widget changes
    // run.
    void pass(std::chrono::milliseconds by)
    {
        time.advance(by);
        settle();
    }

    // Looks up by Qt object name, not by thread key, and gives null when nothing matches.
    template<typename T = QWidget>
    T *find(const QString &key) const
    {
        return view->findChild<T *>(key);
    }
    DskTeamPanel *panel() const { return view->findChild<DskTeamPanel *>(QStringLiteral("dsk-team-panel")); }
    // A button of the dialog open over the window.
    OvixButton *dialogButton(const QString &key) const
    {
        for (TwinShowerRoute *route : view->findChildren<TwinShowerRoute *>())
            if (auto *button = route->findChild<OvixButton *>(key))
                return button;
        return nullptr;
    }
    // Empty without a panel or while the name label does not exist, so a comparison fails instead
    // of reading through null.
    QString overviewName() const
    {
        auto *label = panel() ? panel()->findChild<QLabel *>(QStringLiteral("dsk-team-overview-name")) : nullptr;
        return label ? label->text() : QString();
    }

    // Comes before the ring, which is constructed from it; members are initialised in the order
    // they are declared.
    test::ManualTime time;
    BootTraceRing ring{[](const QString &) {}, time, time};
    DskPorts ports = createDskPortsFor();
    DskShellDeps deps;
    std::unique_ptr<DskDesktopShellView> view;
    QPointer<QWidget> chat;
    QStringList calls;
    // The viewer's id, the owner by default. Loads read it when they answer, so a test for another
    // viewer sets it before `show`.
    QString self = QStringLiteral("o1");
    std::chrono::milliseconds designDelay = 100ms;
    int refreshes = 0;
    int teamChanges = 0;            // the board's count of live changes of the open team
    QList<DskPerson> newcomers;     // members the server has beyond the three
};

TEST_F(TeamPanelStageTest, TheTeamHeadIsTallerAndThePanelTakes300FromTheChat)
{
    show(QStringLiteral("p:zhou"));
    EXPECT_EQ(find(QStringLiteral("dsk-thread-head"))->height(), 56);
    EXPECT_FALSE(find(QStringLiteral("dsk-team-more")));
    select(QStringLiteral("t:design"));
    EXPECT_EQ(find(QStringLiteral("dsk-thread-head"))->height(), 72);
    // Measured with the team already selected and the panel closed, as the baseline for both width
    // checks below.
    const int wide = chat->width();

    QTest::mouseClick(find(QStringLiteral("dsk-team-more")), Qt::LeftButton);
    settle();
    ASSERT_TRUE(panel());
    // The load sleeps 100 ms and no test time has passed yet, so the panel must still be in its
    // loading state.
    EXPECT_TRUE(panel()->findChild<QLabel *>(QStringLiteral("dsk-team-loading")));
    EXPECT_EQ(panel()->width(), 300);
    EXPECT_EQ(chat->width(), wide - 300);
    pass(100ms);
    EXPECT_EQ(overviewName(), QStringLiteral("产品设计组"));

    // The head's button toggles the panel closed; the chat gets its width back.
    QTest::mouseClick(find(QStringLiteral("dsk-team-more")), Qt::LeftButton);
    settle();
    EXPECT_FALSE(panel());
    EXPECT_EQ(chat->width(), wide);
    // The widget found under the thread's name is the very one the test supplied, so toggling the
    // panel did not replace the chat.
    EXPECT_EQ(find(QStringLiteral("dsk-thread")), chat.data());
}

TEST_F(TeamPanelStageTest, ALateSnapshotAfterSwitchingTeamsIsIgnored)
{
    // The first team's load is due at 1000 ms. The second opens at 0 and is due at 100 ms, so the
    // first answer comes in after the second is on screen.
    designDelay = 1000ms;
    show(QStringLiteral("t:design"));
    view->state().teamPanel().openTeam();
    settle();
    select(QStringLiteral("t:ops"));
    // Switching teams closes the panel, and the second team has to be opened explicitly.
    EXPECT_FALSE(view->state().teamPanel().isOpen());
    EXPECT_FALSE(panel());
    view->state().teamPanel().openTeam();
    pass(100ms);
    EXPECT_EQ(overviewName(), QStringLiteral("运营组"));
    pass(1000ms); // the first team's load comes back now
    EXPECT_EQ(overviewName(), QStringLiteral("运营组"));
    EXPECT_EQ(view->state().teamPanel().snapshot()->teamId, QStringLiteral("ops"));
    // Exactly one load per opened team: the late answer caused no further read.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("load t:design"), QStringLiteral("load t:ops")}));
}

TEST_F(TeamPanelStageTest, ThePanelSurvivesUnrelatedRefreshesWithTypedTextAndEditsInFlight)
{
    show(QStringLiteral("t:design"));
    view->state().teamPanel().openTeam();
    pass(100ms);
    QPointer<DskTeamPanel> kept = panel();
    ASSERT_TRUE(kept);
    kept->filter()->field()->insert(QStringLiteral("王"));
    settle();
    // The typed character occurs in the name of "m1" but not in that of "u1", so only the first
    // row may remain.
    ASSERT_TRUE(kept->findChild<QWidget *>(QStringLiteral("dsk-team-member-m1")));
    EXPECT_FALSE(kept->findChild<QWidget *>(QStringLiteral("dsk-team-member-u1")));

    // The name dialog is open with a typed name while new messages refresh the shell.
    kept->findChild<QAbstractButton *>(QStringLiteral("dsk-team-rename"))->click();
    // Searched from the view, since the dialog lies over the window.
    auto *field = view->findChild<QLineEdit *>(QStringLiteral("dsk-team-rename-field"));
    ASSERT_TRUE(field);
    field->setText(QStringLiteral("设计与体验组"));
    // Each round passes new inputs with a changed preview. The panel must stay the same object, or
    // the filter text and the open dialog would be lost.
    for (int i = 0; i < 4; ++i)
        select(QStringLiteral("t:design"));
    EXPECT_EQ(panel(), kept.data());
    EXPECT_EQ(kept->filter()->field()->text(), QStringLiteral("王"));
    EXPECT_EQ(find(QStringLiteral("dsk-thread")), chat.data());

    dialogButton(QStringLiteral("dsk-team-rename-save"))->click();
    settle();
    EXPECT_TRUE(calls.contains(QStringLiteral("edit 设计与体验组")));
    // The name comes from the edit's answer, which echoes what was typed.
    EXPECT_EQ(overviewName(), QStringLiteral("设计与体验组"));
    EXPECT_EQ(panel(), kept.data());
}

TEST_F(TeamPanelStageTest, AFailedActionShowsItsFailureAndKeepsThePanel)
{
    show(QStringLiteral("t:design"));
    view->state().teamPanel().openTeam();
    pass(100ms);
    QPointer<DskTeamPanel> kept = panel();
    ASSERT_TRUE(kept);
    // Index 2 is the plain member "u1". The choice only opens a confirmation; the removal is sent
    // by the button below.
    kept->state().chooseMember(kept->state().team()->members.at(2), DskTeamMemberChoice::remove);
    settle();
    dialogButton(QStringLiteral("dsk-team-remove-confirm"))->click();
    settle();
    // The whole list is compared, so a reload after the failed removal would fail the test.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("load t:design"), QStringLiteral("remove u1")}));
    ASSERT_TRUE(kept);
    auto *error = kept->findChild<QLabel *>(QStringLiteral("dsk-team-action-error"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text(), QStringLiteral("没有权限"));
    EXPECT_TRUE(view->state().teamPanel().isOpen());
}

TEST_F(TeamPanelStageTest, SetManagerReloadsAndSavedWindowsReplaceTheShownList)
{
    show(QStringLiteral("t:design"));
    view->state().teamPanel().openTeam();
    pass(100ms);
    QPointer<DskTeamPanel> kept = panel();
    ASSERT_TRUE(kept);
    kept->state().chooseMember(kept->state().team()->members.at(2), DskTeamMemberChoice::managerOn);
    settle();
    dialogButton(QStringLiteral("dsk-team-manager-confirm"))->click();
    // The reload after the change sleeps 100 ms too, so time has to pass before it lands.
    pass(100ms);
    // The first load is skipped; what remains shows that the change was sent before the team was
    // read again.
    EXPECT_EQ(calls.mid(1), (QStringList{QStringLiteral("manager u1 1"), QStringLiteral("load t:design")}));
    EXPECT_EQ(panel(), kept.data());

    kept->state().setSpeakSwitch(true);
    settle();
    EXPECT_EQ(calls.last(), QStringLiteral("windows 1"));
    ASSERT_TRUE(kept->findChild<QWidget *>(QStringLiteral("dsk-team-speak-span-0")));
    // The request held one window, but the reply is {480, 1020}: 480 / 60 is 8 and 1020 / 60 is
    // 17, hence 08:00 to 17:00. The row and the snapshot must both follow the reply.
    EXPECT_EQ(kept->findChild<QWidget *>(QStringLiteral("dsk-team-speak-span-0"))->accessibleName(),
              QStringLiteral("08:00–17:00"));
    EXPECT_EQ(view->state().teamPanel().snapshot()->speakWindows, (QList<SpeakSpan>{{480, 1020}}));
}

TEST_F(TeamPanelStageTest, LeavingClosesThePanel)
{
    // Set before the load so that the viewer is a plain member, who is offered leaving but not
    // dismissing the team.
    self = QStringLiteral("u1");
    show(QStringLiteral("t:design"));
    view->state().teamPanel().openTeam();
    pass(100ms);
    ASSERT_TRUE(panel());
    EXPECT_FALSE(panel()->findChild<QWidget *>(QStringLiteral("dsk-team-dismiss")));
    panel()->state().danger(DskTeamDanger::leave);
    settle();
    dialogButton(QStringLiteral("dsk-team-leave-confirm"))->click();
    settle();
    EXPECT_TRUE(calls.contains(QStringLiteral("leave")));
    EXPECT_FALSE(view->state().teamPanel().isOpen());
    EXPECT_FALSE(panel());
}

TEST_F(TeamPanelStageTest, AChangeOfTheOpenTeamIsReadAgainAndTheNewestReadWins)
{
    show(QStringLiteral("t:design"));
    view->state().teamPanel().openTeam();
    pass(100ms);
    QPointer<DskTeamPanel> kept = panel();
    ASSERT_TRUE(kept);
    // None of the three starting members matches this text, while the newcomer does, so the new
    // row can appear without clearing the filter.
    kept->filter()->field()->insert(QStringLiteral("陈"));
    select(QStringLiteral("t:design")); // a refresh without a change reads nothing
    EXPECT_EQ(calls, QStringList{QStringLiteral("load t:design")});

    // Two changes in a row; the first read is slow and comes back last, without the newcomer.
    designDelay = 1000ms;
    ++teamChanges;
    select(QStringLiteral("t:design"));
    designDelay = 100ms;
    newcomers = {stagePerson(QStringLiteral("c1"), QStringLiteral("陈晨"), QStringLiteral("member"))};
    ++teamChanges;
    select(QStringLiteral("t:design"));
    pass(100ms);
    // One load on opening and one for each of the two changes. The newer one, at 100 ms, has
    // landed; the older one is still asleep.
    EXPECT_EQ(calls.size(), 3);
    ASSERT_TRUE(kept->findChild<QWidget *>(QStringLiteral("dsk-team-member-c1")));
    // Wakes the older read, whose member list was copied before the newcomer joined. Had it been
    // applied, the row would be gone.
    pass(1000ms);
    EXPECT_TRUE(kept->findChild<QWidget *>(QStringLiteral("dsk-team-member-c1"))) << "the stale read landed";
    EXPECT_EQ(panel(), kept.data());
    EXPECT_EQ(kept->filter()->field()->text(), QStringLiteral("陈"));
    // Scrolls to the newcomer so that the row is inside the picture.
    if (auto *body = kept->findChild<QScrollArea *>())
        body->ensureWidgetVisible(kept->findChild<QWidget *>(QStringLiteral("dsk-team-member-c1")));
    EXPECT_TRUE(test::shotShowsContent(*view, QStringLiteral("team-panel-newcomer.png")));

    // Changes while the panel is closed are read when it opens, once.
    view->state().teamPanel().closeTeam();
    ++teamChanges;
    select(QStringLiteral("t:design"));
    // A change alone reads nothing while the panel is closed, so the count stays at three.
    EXPECT_EQ(calls.size(), 3);
    view->state().teamPanel().openTeam();
    pass(100ms);
    // Opening has already caught up with the change, so a refresh carrying the same count must not
    // start a fifth load.
    select(QStringLiteral("t:design"));
    pass(100ms);
    EXPECT_EQ(calls.size(), 4);
}

TEST_F(TeamPanelStageTest, Shot)
{
    show(QStringLiteral("t:design"));
    view->state().teamPanel().openTeam();
    // Lets the load finish, so the picture shows the team and not the loading state.
    pass(100ms);
    EXPECT_TRUE(test::shotShowsContent(*view, QStringLiteral("team-panel-stage.png")));
}

} // namespace
} // namespace orvane
