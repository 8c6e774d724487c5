/*
 * Drives the team panel's state through scripted dialogs and recorded actions, then checks what it
 * shows, asks and sends. make() builds a DskTeamPanelState from answers held in the fixture and
 * gives it a snapshot plus action callbacks, and those callbacks end in run(), which logs one
 * string per call. A test sets its answers, runs an action, and compares the logs with the state's
 * getters. The logs belong to the fixture and survive another make(), so later expectations also
 * count earlier calls. Time is manual, so a held action stays pending until pass() moves the
 * clock.
 */
#include "core/async/sleep.h"
#include "core/transport/errors.h"
#include "desktop/panes/teams/dsk_team_panel_state.h"
#include "manual_time.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QStringList>
#include <utility>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;

// The role label is left unset, so a test that matches a label, such as the filter test, depends
// on it being derived from the role.
DskPerson panelMember(const QString &accid, const QString &name, const QString &role, bool banned = false)
{
    DskPerson person;
    person.accid = accid;
    person.name = name;
    person.role = role;
    person.chatBanned = banned;
    return person;
}

// A team of an owner, a manager and two members, seen by `self`.
DskTeamSnapshot panelTeam(const QString &self, bool owner = false, bool manager = false)
{
    DskTeamSnapshot team;
    team.teamId = QStringLiteral("t1");
    team.name = QStringLiteral("产品设计组");
    team.selfAccid = self;
    team.viewerIsOwner = owner;
    // An owner also counts as a manager here, so panelTeam(id, true) sets both flags and the tests
    // need not pass the third argument for an owner.
    team.viewerIsManager = manager || owner;
    team.ownerAccid = QStringLiteral("o1");
    team.memberCount = 4;
    // Tests pick members by index, so the order matters: 0 is the owner, 1 the manager, 2 the
    // muted member and 3 the unmuted one. The mute on u1 is what makes its menu offer unmute where
    // u2's offers mute.
    team.members = {panelMember(QStringLiteral("o1"), QStringLiteral("老周"), QStringLiteral("owner")),
                    panelMember(QStringLiteral("m1"), QStringLiteral("王芳"), QStringLiteral("manager")),
                    panelMember(QStringLiteral("u1"), QStringLiteral("李雷"), QStringLiteral("member"), true),
                    panelMember(QStringLiteral("u2"), QStringLiteral("陈静"), QStringLiteral("member"))};
    return team;
}

// A panel whose questions are answered by the test and whose actions record their calls;
// `hold` keeps an action running until time moves, `fail` makes the next action fail.
class TeamPanelStateTest : public ::testing::Test
{
protected:
    // Replaces the current state and destroys the one before it, so references taken from an
    // earlier call must not be used afterwards. The callbacks read the answer fields when a
    // question is asked, not here, which lets a test change an answer between two actions on one
    // state.
    DskTeamPanelState &make(std::optional<DskTeamSnapshot> team)
    {
        DskTeamPanelAsk ask;
        ask.confirm = [this](QString message, QString key, QString) -> QCoro::Task<bool> {
            // The log entry is the key, a space and the message, so one comparison covers both
            // which question was asked and its wording.
            asked.append(key + QLatin1Char(' ') + message);
            co_return confirmAnswer;
        };
        // An empty pickAnswer plays a picker closed without a choice. The candidates are logged
        // before answering, so an empty offered list shows that the picker was not opened or had
        // nobody to offer.
        ask.pickTransfer = [this](QList<DskPerson> candidates) -> QCoro::Task<std::optional<DskPerson>> {
            for (const DskPerson &person : candidates)
                offered.append(person.accid);
            co_return pickAnswer;
        };
        ask.editName = [this](QString) -> QCoro::Task<std::optional<QString>> { co_return textAnswer; };
        ask.editAnnouncement = [this](QString) -> QCoro::Task<std::optional<QString>> { co_return textAnswer; };
        ask.editSpan = [this](SpeakSpan from) -> QCoro::Task<std::optional<SpeakSpan>> {
            // Keeps the span the editor would open with, which tells adding a window (a preset
            // span) from editing one (the stored span).
            spansAsked.append(from);
            co_return spanAnswer;
        };
        // The returned text is the reason for refusing, and nullopt lets the text through.
        ask.screen = [](const QString &text) -> std::optional<QString> {
            if (text.contains(QStringLiteral("违禁")))
                return QStringLiteral("包含敏感词");
            return std::nullopt;
        };
        state = std::make_unique<DskTeamPanelState>(std::move(ask));
        // Inputs arrive in a separate call after construction. Tests call setInputs again on the
        // same state to play a reload, which keeps what the state has applied, while make() starts
        // over.
        state->setInputs(inputsFor(std::move(team)));
        return *state;
    }

    DskTeamPanelInputs inputsFor(std::optional<DskTeamSnapshot> team)
    {
        DskTeamPanelInputs inputs;
        inputs.team = std::move(team);
        DskTeamPanelActions &a = inputs.actions;
        // Lambdas like this one are plain functions that hand back run()'s task, so the running
        // call depends on the fixture and not on the lambda. That matters when a test deletes the
        // state, and the callbacks with it, while an action is held. The speaking windows callback
        // is a coroutine because it has a list to return after run() ends.
        a.onChatBannedMode = [this](int mode) { return run(QStringLiteral("mode %1").arg(mode)); };
        a.onSpeakWindows = [this](QList<SpeakSpan> windows) -> QCoro::Task<QList<SpeakSpan>> {
            QStringList spans;
            for (const SpeakSpan &span : windows)
                spans.append(QStringLiteral("%1-%2").arg(span.start).arg(span.end));
            // run() is awaited before the answer is formed, so a set fail throws out of here and
            // no saved list is returned.
            co_await run(QStringLiteral("windows ") + spans.join(QLatin1Char(',')));
            // Echoes the sent list unless a test sets savedWindows, which plays a server that
            // stores something different from what it received.
            co_return savedWindows.value_or(windows);
        };
        a.onAnnouncement = [this](QString text) { return run(QStringLiteral("announce ") + text); };
        a.onRename = [this](QString name) { return run(QStringLiteral("rename ") + name); };
        // The bool is formatted as a number, so "manager m1 1" grants the role and "manager m1 0"
        // takes it away. The mute entries read the same way.
        a.onManager = [this](DskPerson p, bool grant) { return run(QStringLiteral("manager %1 %2").arg(p.accid).arg(grant)); };
        a.onRemove = [this](DskPerson p) { return run(QStringLiteral("remove ") + p.accid); };
        a.onMuteMember = [this](DskPerson p, bool banned) { return run(QStringLiteral("mute %1 %2").arg(p.accid).arg(banned)); };
        a.onTransfer = [this](DskPerson p) { return run(QStringLiteral("transfer ") + p.accid); };
        a.onLeave = [this] { return run(QStringLiteral("leave")); };
        a.onDismiss = [this] { return run(QStringLiteral("dismiss")); };
        a.onResign = [this] { return run(QStringLiteral("resign")); };
        a.onAvatar = [this] { return run(QStringLiteral("avatar")); };
        a.onInvite = [this] { return run(QStringLiteral("invite")); };
        return inputs;
    }

    QCoro::Task<void> run(QString call)
    {
        // Logged before any wait or failure, so a call that is still held or later fails is in the
        // list too. The text is taken by value because the coroutine can outlive the caller's
        // temporary string.
        calls.append(call);
        if (hold)
            co_await sleepFor(time, 100ms);
        // The failure is cleared as it is taken, so one setting fails one action and the next
        // succeeds. An empty but set string still throws, which is how tests reach the fallback
        // messages. It is read after the wait, so a held action can fail late.
        if (std::optional<QString> text = std::exchange(fail, std::nullopt))
            throw StateError(*text);
    }

    void pass()
    {
        // Advances by the same 100ms that run() sleeps, which makes a held action due.
        time.advance(100ms);
        // Resuming a coroutine may post further events, so a single round of processing might not
        // carry the action through to its end.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    test::ManualTime time;
    std::unique_ptr<DskTeamPanelState> state;
    QStringList calls;
    QStringList asked;
    QStringList offered;
    bool confirmAnswer = true;
    bool hold = false;
    std::optional<QString> fail;
    std::optional<DskPerson> pickAnswer;
    std::optional<QString> textAnswer;
    std::optional<SpeakSpan> spanAnswer;
    QList<SpeakSpan> spansAsked;
    std::optional<QList<SpeakSpan>> savedWindows;
};

// One row of viewer and expected result. The dangers are compared as an ordered list, so transfer
// has to come before dismiss for an owner.
struct PanelRoleCase
{
    const char *name;
    QString self;
    bool owner;
    bool manager;
    QString role;
    QList<DskTeamDanger> dangers;
    bool muteAll;
    bool speak;
};

// The viewer's own member entry is looked up first and the flags are the fallback. In the last row
// u2 carries a manager flag, but its entry says member, so it gets leave and neither the mute nor
// the speaking section. Managers differ from owners in having speaking windows but no mute-all.
TEST_F(TeamPanelStateTest, TheViewersRoleDecidesTheSectionsAndTheDangerZone)
{
    const QList<PanelRoleCase> cases = {
        {"owner", QStringLiteral("o1"), true, true, QStringLiteral("owner"),
         {DskTeamDanger::transfer, DskTeamDanger::dismiss}, true, true},
        {"manager", QStringLiteral("m1"), false, true, QStringLiteral("manager"), {DskTeamDanger::resign}, false, true},
        {"member", QStringLiteral("u2"), false, false, QStringLiteral("member"), {DskTeamDanger::leave}, false, false},
        // Without an own account id the flags alone decide.
        {"flags owner", QString(), true, true, QStringLiteral("owner"),
         {DskTeamDanger::transfer, DskTeamDanger::dismiss}, true, true},
        {"flags manager", QString(), false, true, QStringLiteral("manager"), {DskTeamDanger::resign}, false, true},
        // The member entry wins over stale flags.
        {"entry beats flags", QStringLiteral("u2"), false, true, QStringLiteral("member"), {DskTeamDanger::leave},
         false, false},
    };
    for (const PanelRoleCase &c : cases) {
        SCOPED_TRACE(c.name);
        make(panelTeam(c.self, c.owner, c.manager));
        EXPECT_EQ(state->ownRole(), c.role);
        EXPECT_EQ(state->dangers(), c.dangers);
        EXPECT_EQ(state->showsMuteAll(), c.muteAll);
        EXPECT_EQ(state->showsSpeakWindows(), c.speak);
        EXPECT_EQ(state->showsOwnerSend(), c.owner);
    }
    // With no team the viewer reads as a plain member and inviting stays allowed, since there is
    // no invite mode to forbid it.
    make(std::nullopt);
    EXPECT_EQ(state->ownRole(), QStringLiteral("member"));
    EXPECT_TRUE(state->mayInvite());
    EXPECT_FALSE(state->showsSpeakWindows());
}

TEST_F(TeamPanelStateTest, InvitingFollowsTheInviteModeForOrdinaryMembersOnly)
{
    DskTeamSnapshot team = panelTeam(QStringLiteral("u2"));
    team.inviteMode = 0;
    make(team);
    EXPECT_FALSE(state->mayInvite());
    // The action checks the permission itself, so calling it directly without the button still
    // sends nothing.
    test::runTask(state->invite());
    EXPECT_TRUE(calls.isEmpty());
    // Both flags are still false here, so the right to invite comes from m1's member entry alone.
    team.selfAccid = QStringLiteral("m1");
    make(team);
    EXPECT_TRUE(state->mayInvite());
}

TEST_F(TeamPanelStateTest, MemberMenusFollowTheRolesOfViewerAndMember)
{
    using C = DskTeamMemberChoice;
    make(panelTeam(QStringLiteral("o1"), true));
    // A copy of the list, because the following make() calls destroy the state it came from while
    // the members are still used below.
    const QList<DskPerson> members = state->team()->members;
    EXPECT_TRUE(state->memberMenu(members.at(0)).isEmpty()); // the viewer
    EXPECT_EQ(state->memberMenu(members.at(1)), (QList<C>{C::managerOff, C::remove, C::mute}));
    EXPECT_EQ(state->memberMenu(members.at(2)), (QList<C>{C::managerOn, C::remove, C::unmute}));

    make(panelTeam(QStringLiteral("m1"), false, true));
    EXPECT_TRUE(state->memberMenu(members.at(0)).isEmpty()); // the owner
    EXPECT_TRUE(state->memberMenu(members.at(1)).isEmpty()); // the viewer, also a manager
    EXPECT_EQ(state->memberMenu(members.at(3)), (QList<C>{C::remove, C::mute}));

    make(panelTeam(QStringLiteral("u2")));
    for (const DskPerson &member : members)
        EXPECT_TRUE(state->memberMenu(member).isEmpty());
}

TEST_F(TeamPanelStateTest, OverviewCountsMembersAndNamesTheOwner)
{
    DskTeamSnapshot team = panelTeam(QStringLiteral("u2"));
    // A count of zero falls back to the length of the member list, which is 4 here.
    team.memberCount = 0;
    team.chatBannedMode = 3;
    team.name = QStringLiteral("  ");
    make(team);
    EXPECT_EQ(state->shownCount(), 4);
    EXPECT_EQ(state->shownName(), QStringLiteral("未命名群"));
    EXPECT_EQ(state->ownerLine(), QStringLiteral("群主 老周"));
    EXPECT_EQ(state->roleLine(), QStringLiteral("我的角色 成员"));
    EXPECT_EQ(state->muteLine(), QStringLiteral("全员禁言中（含群主），解除后可发言"));
    // A blank owner name gives a dash instead of an empty line, so whitespace counts as no name.
    team.members[0].name = QStringLiteral(" ");
    make(team);
    EXPECT_EQ(state->ownerLine(), QStringLiteral("群主 —"));
}

TEST_F(TeamPanelStateTest, TheFilterMatchesNamesAndRoleLabels)
{
    make(panelTeam(QStringLiteral("o1"), true));
    // No member's name contains this text. It matches m1 through the label of its manager role.
    state->setFilter(QStringLiteral("管理"));
    ASSERT_EQ(state->shownMembers().size(), 1);
    EXPECT_EQ(state->shownMembers().first().accid, QStringLiteral("m1"));
    state->setFilter(QStringLiteral("李"));
    ASSERT_EQ(state->shownMembers().size(), 1);
    EXPECT_EQ(state->shownMembers().first().accid, QStringLiteral("u1"));
    state->setFilter(QStringLiteral(" "));
    EXPECT_EQ(state->shownMembers().size(), 4);
}

TEST_F(TeamPanelStateTest, MemberActionsAskFirstAndAFailureShowsItsTextUntilTheNextAction)
{
    make(panelTeam(QStringLiteral("o1"), true));
    const DskPerson wang = state->team()->members.at(1);
    const DskPerson li = state->team()->members.at(2);
    confirmAnswer = false;
    test::runTask(state->chooseMember(li, DskTeamMemberChoice::remove));
    EXPECT_TRUE(calls.isEmpty());
    // The question is logged although the answer was no, which shows that the refusal stopped the
    // action after asking.
    EXPECT_EQ(asked, QStringList{QStringLiteral("dsk-team-remove-confirm 将 李雷 移出群聊？")});

    confirmAnswer = true;
    fail = QStringLiteral("  没有权限  ");
    test::runTask(state->chooseMember(wang, DskTeamMemberChoice::managerOff));
    EXPECT_EQ(calls, QStringList{QStringLiteral("manager m1 0")});
    // The error text is trimmed before it is shown, and the busy mark is released on failure as
    // well as on success.
    EXPECT_EQ(state->actionError(), QStringLiteral("没有权限"));
    EXPECT_FALSE(state->actionBusy());

    // Muting asks nothing; the next action clears the old error.
    test::runTask(state->chooseMember(li, DskTeamMemberChoice::unmute));
    EXPECT_EQ(calls.last(), QStringLiteral("mute u1 0"));
    EXPECT_FALSE(state->actionError());
    // A choice the member's menu does not offer does nothing.
    test::runTask(state->chooseMember(li, DskTeamMemberChoice::managerOff));
    // u1 is not a manager, so managerOff is not in its menu and the count stays at the two earlier
    // calls.
    EXPECT_EQ(calls.size(), 2);
}

TEST_F(TeamPanelStateTest, ASecondActionWhileOneRunsIsDropped)
{
    make(panelTeam(QStringLiteral("o1"), true));
    hold = true;
    // The task runs at once up to the sleep in run(), so the panel is already busy when the call
    // returns. The task is kept in a variable while it waits.
    auto first = state->chooseMember(state->team()->members.at(3), DskTeamMemberChoice::mute);
    ASSERT_TRUE(state->actionBusy());
    test::runTask(state->chooseMember(state->team()->members.at(2), DskTeamMemberChoice::unmute));
    test::runTask(state->invite());
    // Neither the unmute nor the invite reached run(): both were turned away while the mute was
    // pending.
    EXPECT_EQ(calls, QStringList{QStringLiteral("mute u2 1")});
    pass();
    EXPECT_FALSE(state->actionBusy());
}

TEST_F(TeamPanelStateTest, AResultArrivingAfterThePanelIsGoneIsDropped)
{
    make(panelTeam(QStringLiteral("u2")));
    hold = true;
    fail = QStringLiteral("超时");
    auto leaving = state->danger(DskTeamDanger::leave);
    EXPECT_EQ(asked, QStringList{QStringLiteral("dsk-team-leave-confirm 确定退出该群？")});
    // Deletes the state while the leave action still sleeps in run(). The pending failure then
    // arrives in a coroutine whose panel is gone, so the code after the await has to check that
    // before writing an error or the busy mark.
    state.reset();
    pass(); // must not touch the deleted state
    EXPECT_EQ(calls, QStringList{QStringLiteral("leave")});
}

TEST_F(TeamPanelStateTest, TransferOffersOthersThanOwnersAndTheViewerAndAsksOnce)
{
    DskTeamSnapshot lonely = panelTeam(QStringLiteral("o1"), true);
    // With the viewer o1 and another entry of role owner, both members are excluded, so no
    // candidate is left and the error appears without opening the picker.
    lonely.members = {lonely.members.at(0), panelMember(QStringLiteral("o2"), QStringLiteral("旧群主"), QStringLiteral("owner"))};
    make(lonely);
    test::runTask(state->danger(DskTeamDanger::transfer));
    EXPECT_EQ(state->actionError(), QStringLiteral("没有可转让的成员"));
    EXPECT_TRUE(offered.isEmpty());

    make(panelTeam(QStringLiteral("o1"), true));
    test::runTask(state->danger(DskTeamDanger::transfer)); // the picker closed without a choice
    // Checked before the next transfer, because the log grows and a second opening of the picker
    // would add the same three ids again.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("m1"), QStringLiteral("u1"), QStringLiteral("u2")}));
    EXPECT_TRUE(asked.isEmpty());
    pickAnswer = state->team()->members.at(3);
    test::runTask(state->danger(DskTeamDanger::transfer));
    EXPECT_EQ(asked, QStringList{QStringLiteral("dsk-team-transfer-confirm 将群主转让给 陈静？转让后你将成为普通成员。")});
    EXPECT_EQ(calls, QStringList{QStringLiteral("transfer u2")});
    // A member has no transfer.
    make(panelTeam(QStringLiteral("u2")));
    test::runTask(state->danger(DskTeamDanger::transfer));
    // The one call is the earlier transfer. The plain member's attempt added nothing.
    EXPECT_EQ(calls.size(), 1);
}

TEST_F(TeamPanelStateTest, ARenameIsScreenedAgainAndAnAnnouncementFailureStaysUnderTheAnnouncement)
{
    make(panelTeam(QStringLiteral("m1"), false, true));
    textAnswer = QStringLiteral("违禁群名");
    // The dialog's answer is screened once more by the state before sending, so a refused name
    // ends as an action error with no call made.
    test::runTask(state->rename());
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(state->actionError(), QStringLiteral("包含敏感词"));
    textAnswer = QStringLiteral("新群名");
    test::runTask(state->rename());
    EXPECT_EQ(calls, QStringList{QStringLiteral("rename 新群名")});

    textAnswer = QString(); // an empty announcement is sent too
    // The action fails with an empty text, so the state has to supply its own message. The empty
    // actionError below shows that announcement failures are kept apart.
    fail = QString();
    test::runTask(state->editAnnouncement());
    EXPECT_EQ(calls.last(), QStringLiteral("announce "));
    EXPECT_EQ(state->announcementError(), QStringLiteral("公告没有改成"));
    EXPECT_FALSE(state->actionError());

    make(panelTeam(QStringLiteral("u2")));
    textAnswer = QStringLiteral("成员不能改");
    test::runTask(state->editAnnouncement());
    test::runTask(state->rename());
    // The two calls are the manager's rename and announcement. Both attempts by the plain member
    // stop before sending.
    EXPECT_EQ(calls.size(), 2);
}

TEST_F(TeamPanelStateTest, TheMuteModeIsSentOnlyWhenItChangesAndFailuresKeepTheShownMode)
{
    DskTeamSnapshot team = panelTeam(QStringLiteral("o1"), true);
    team.chatBannedMode = 2; // unknown: reads as none
    make(team);
    EXPECT_EQ(state->effectiveMode(), 0);
    state->toggleMuteList();
    // The shown mode is already 0, so picking it again closes the list and sends nothing, even
    // though the snapshot holds 2.
    test::runTask(state->chooseMode(0));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(state->muteListOpen());

    fail = QString();
    test::runTask(state->chooseMode(3));
    EXPECT_EQ(state->muteError(), QStringLiteral("全员禁言没有改成"));
    // The failed call was sent, as the log below shows, but the shown mode stays at 0 because a
    // mode is applied after the action succeeds.
    EXPECT_EQ(state->effectiveMode(), 0);
    test::runTask(state->chooseMode(1));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("mode 3"), QStringLiteral("mode 1")}));
    EXPECT_EQ(state->effectiveMode(), 1);
    EXPECT_FALSE(state->muteError());

    // A reload with the same server values keeps the applied mode; a change on the server wins.
    state->setInputs(inputsFor(team));
    EXPECT_EQ(state->effectiveMode(), 1);
    team.chatBannedMode = 3;
    state->setInputs(inputsFor(team));
    EXPECT_EQ(state->effectiveMode(), 3);
    state->setInputs(inputsFor(std::nullopt));
    EXPECT_EQ(state->effectiveMode(), 0);
}

TEST_F(TeamPanelStateTest, SpeakingWindowsCommitTheWholeListAndShowWhatTheServerSaved)
{
    make(panelTeam(QStringLiteral("m1"), false, true));
    savedWindows = QList<SpeakSpan>{{480, 1020}};
    // Switching on with no windows sends the preset 540-1080. The server answers 480-1020, and
    // that is what the state shows afterwards.
    test::runTask(state->setSpeakSwitch(true));
    EXPECT_EQ(calls, QStringList{QStringLiteral("windows 540-1080")});
    EXPECT_EQ(state->effectiveWindows(), (QList<SpeakSpan>{{480, 1020}}));
    savedWindows.reset();

    spanAnswer = SpeakSpan{1320, 360}; // across midnight
    test::runTask(state->addWindow());
    EXPECT_EQ(spansAsked, (QList<SpeakSpan>{{540, 1080}}));
    // The new window is appended to the saved list and the whole list is sent. A start greater
    // than the end goes out unchanged.
    EXPECT_EQ(calls.last(), QStringLiteral("windows 480-1020,1320-360"));
    spanAnswer = SpeakSpan{600, 660};
    test::runTask(state->addWindow());
    // The list is now 480-1020, 1320-360, 600-660 in order of adding, not sorted, so index 1 is
    // the span across midnight. Replacing it with 600-660 leaves two equal windows, which the
    // state sends as they are.
    test::runTask(state->editWindow(1));
    EXPECT_EQ(spansAsked.last(), (SpeakSpan{1320, 360}));
    EXPECT_EQ(calls.last(), QStringLiteral("windows 480-1020,600-660,600-660"));

    fail = QStringLiteral("时段冲突");
    test::runTask(state->removeWindow(0));
    EXPECT_EQ(state->speakError(), QStringLiteral("时段冲突"));
    // A failed removal keeps all three windows, since the list is replaced after the action
    // succeeds.
    EXPECT_EQ(state->effectiveWindows().size(), 3);
    test::runTask(state->setSpeakSwitch(false));
    // Switching off is sent as an empty list, and its success also clears the error left by the
    // failed removal.
    EXPECT_EQ(calls.last(), QStringLiteral("windows "));
    EXPECT_TRUE(state->effectiveWindows().isEmpty());
    EXPECT_FALSE(state->speakError());
}

TEST_F(TeamPanelStateTest, ANinthWindowIsRefusedWithoutADialog)
{
    DskTeamSnapshot team = panelTeam(QStringLiteral("o1"), true);
    // Fills the list to the limit with spans from 0-30 up to 420-450. The answer 600-700 overlaps
    // none of them, so the refusal can come from the count alone.
    for (int i = 0; i < 8; ++i)
        team.speakWindows.append({i * 60, i * 60 + 30});
    make(team);
    spanAnswer = SpeakSpan{600, 700};
    test::runTask(state->addWindow());
    EXPECT_EQ(state->speakError(), QStringLiteral("最多 8 段"));
    EXPECT_TRUE(spansAsked.isEmpty());
    EXPECT_TRUE(calls.isEmpty());
}

} // namespace
} // namespace orvane
