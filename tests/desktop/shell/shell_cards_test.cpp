#include "card_chat_fixture.h"
#include "core/async/sleep.h"
#include "core/transport/errors.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/panes/cards/dsk_person_card_state.h"
#include "desktop/panes/cards/dsk_team_card_state.h"
#include "desktop/shell/dsk_shell_state.h"
#include "manual_time.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;

// A row made without peerId can be matched to a person only by its key or its title, which several
// tests rely on.
DskListEntry cardRow(const QString &key, const QString &title, const QString &peerId = {}, bool team = false)
{
    DskListEntry entry;
    entry.key = key;
    entry.title = title;
    entry.peerId = peerId;
    entry.isTeam = team;
    return entry;
}

DskPerson cardPersonOf(const QString &accid, const QString &name)
{
    DskPerson person;
    person.accid = accid;
    person.name = name;
    return person;
}

DskTeamSnapshot cardSnapshot(const QString &teamId, const QString &name, bool manager = false)
{
    DskTeamSnapshot snapshot;
    snapshot.teamId = teamId;
    snapshot.name = name;
    snapshot.viewerIsManager = manager;
    snapshot.inviteMode = 1;
    return snapshot;
}

// A shell over three rows (two people called 林晓, one team), one friend, a team board that
// records what it was asked, and card dialogs that stay open until the test moves time.
class ShellCardsTest : public ::testing::Test
{
protected:
    // Builds a new shell over the fixture's boards and starts its window. The reference is good
    // until the next call or a reset of state. The optional key is the conversation that counts as
    // open.
    DskDesktopShellState &make(std::optional<QString> selected = std::nullopt)
    {
        DskDesktopShell inputs;
        inputs.ports.emplace(ports);
        DskThreadBoard threads;
        // Two people share one title. The first has a peer id; the second has none and can be told
        // apart only by its key.
        threads.rows = {cardRow(QStringLiteral("p:other"), QStringLiteral("林晓"), QStringLiteral("other")),
                        cardRow(QStringLiteral("p:lin"), QStringLiteral("林晓")),
                        cardRow(QStringLiteral("t:team1"), QStringLiteral("设计组"), QStringLiteral("team1"), true),
                        cardRow(QStringLiteral("t:team2"), QStringLiteral("运营组"), QStringLiteral("team2"), true)};
        threads.selectedKey = selected;
        threads.onOpen = [this](const QString &key) { calls.append(QStringLiteral("open ") + key); };
        threads.onMenu = [this](const QString &key, DskThreadMenu choice) {
            calls.append(key + QLatin1Char(' ') + dskThreadMenuName(choice));
        };
        // Looks the key up in the shell's current rows when called, so state must exist by then. A
        // key without a row gets no chat settings.
        threads.cardChat = [this](const QString &key) -> std::optional<DskCardChat> {
            for (const DskListEntry &row : state->inputs().threads->rows)
                if (row.key == key)
                    return test::cardChatOf(key, *alerts);
            return std::nullopt;
        };
        inputs.threads = threads;
        DskContactBoard contacts;
        contacts.people = {cardPersonOf(QStringLiteral("zhou"), QStringLiteral("周明"))};
        // Answers with the conversation key "p:" plus the accid and leaves no line in calls.
        contacts.onMessage = [](DskPerson person) -> QCoro::Task<std::optional<QString>> {
            co_return QStringLiteral("p:") + person.accid;
        };
        inputs.contacts = contacts;
        DskTeamBoard teams;
        // Takes 100 ms on the manual clock, so a caller must be followed by pass(100ms). Awaiting
        // it directly would wait for time that only the test can move.
        teams.loadOpened = [this]() -> QCoro::Task<DskTeamSnapshot> {
            calls.append(QStringLiteral("loadOpened"));
            co_await sleepFor(time, 100ms);
            co_return cardSnapshot(QStringLiteral("team1"), QStringLiteral("设计组"), true);
        };
        // Finishes without waiting. Its fixed name and missing manager right let a test tell this
        // snapshot from the one loadOpened gives.
        teams.loadById = [this](QString id) -> QCoro::Task<DskTeamSnapshot> {
            calls.append(QStringLiteral("loadById ") + id);
            co_return cardSnapshot(id, QStringLiteral("按编号"));
        };
        teams.muteConversation = [this](bool muted) -> QCoro::Task<void> {
            calls.append(QStringLiteral("mute %1").arg(muted));
            co_return;
        };
        teams.clearHistory = [this] { calls.append(QStringLiteral("clear")); };
        // Echoes the new name back as the saved team; without a name the result has an empty one.
        teams.editTeam = [](std::optional<QString> name, std::optional<QString>) -> QCoro::Task<DskTeamSnapshot> {
            co_return cardSnapshot(QStringLiteral("team1"), name.value_or(QString()), true);
        };
        teams.removeMember = [this](DskPerson person) -> QCoro::Task<void> {
            calls.append(QStringLiteral("remove ") + person.accid);
            co_return;
        };
        teams.leaveTeam = [this]() -> QCoro::Task<void> {
            calls.append(QStringLiteral("leave"));
            co_return;
        };
        inputs.teams = teams;
        DskShellDeps deps;
        // The shell keeps pointers to the ring and the clock. Both are declared before state, so
        // they are destroyed after it.
        deps.trace = &ring;
        deps.clock = &time;
        // The actions are recorded before the wait, so a test can read them as soon as the card is
        // asked for. The dialog then counts as open until 1000 ms have passed.
        deps.showPersonCard = [this](DskPerson person, DskPersonCardActions actions) -> QCoro::Task<void> {
            personCards.append(person);
            personActions.append(actions);
            co_await sleepFor(time, 1000ms);
        };
        // Unlike the person dialog this one closes at once, so team cards can be opened one after
        // another without moving the clock.
        deps.showTeamCard = [this](DskTeamCardActions actions) -> QCoro::Task<void> {
            teamCards.append(actions);
            co_return;
        };
        state = std::make_unique<DskDesktopShellState>(std::move(inputs), std::move(deps));
        state->window().start();
        return *state;
    }

    // Moves the clock, then gives the event loop five turns, because a step that resumes may post
    // further work that needs a turn of its own.
    void pass(std::chrono::milliseconds by)
    {
        time.advance(by);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    test::ManualTime time;
    BootTraceRing ring{[](const QString &) {}, time, time};
    DskPorts ports = createDskPortsFor();
    // Null until make() is called.
    std::unique_ptr<DskDesktopShellState> state;
    QStringList calls;
    QList<DskPerson> personCards;
    QList<DskPersonCardActions> personActions;
    QList<DskTeamCardActions> teamCards;
    std::unique_ptr<ChatAlertStore> alerts = test::memoryAlertStore();
};

TEST_F(ShellCardsTest, RowLookupPrefersIdsAndKeysAndNeverMatchesATeam)
{
    make();
    // The earlier row of another person with the same name must not win.
    EXPECT_EQ(state->cards().entryFor(cardPersonOf(QStringLiteral("lin"), QStringLiteral("林晓")))->key, QStringLiteral("p:lin"));
    // No row has this id, so the name decides, and the first of the two rows with that name wins.
    EXPECT_EQ(state->cards().entryFor(cardPersonOf(QStringLiteral("nobody"), QStringLiteral("林晓")))->key,
              QStringLiteral("p:other"));
    // Both the id and the name fit the team's row, and still no row may be returned.
    EXPECT_FALSE(state->cards().entryFor(cardPersonOf(QStringLiteral("team1"), QStringLiteral("设计组"))));
    // The empty name cannot match here; the row is found through the key "p:lin".
    EXPECT_TRUE(state->cards().personHasSession(cardPersonOf(QStringLiteral("lin"), QString())));
    EXPECT_FALSE(state->cards().personHasSession(cardPersonOf(QStringLiteral("zhou"), QStringLiteral("周明"))));

    // A chat hit's avatar without a peer id finds the friend by name.
    state->search().openHitAvatar({DskSearchBucket::chat, QStringLiteral("p:zm"), QStringLiteral("周明"), {}, std::nullopt, false});
    ASSERT_TRUE(state->cards().stagePerson());
    // The hit's key is "p:zm", so only the name can have led to this friend.
    EXPECT_EQ(state->cards().stagePerson()->accid, QStringLiteral("zhou"));
    // True although zhou has no row, as checked above: a card reached through a chat hit counts as
    // having a session.
    EXPECT_TRUE(state->cards().stagePerson()->hasSession);
}

TEST_F(ShellCardsTest, PersonCardActionsFollowTheRowAndTheOpenConversation)
{
    make(QStringLiteral("p:other"));
    const DskPersonCardActions other = state->cards().personCardActions(cardPersonOf(QStringLiteral("other"), QString()));
    // Clearing the history is offered because this person's conversation is the open one.
    ASSERT_TRUE(other.clearHistory);
    ASSERT_TRUE(other.chat);
    EXPECT_EQ(other.chat->rowKey, QStringLiteral("p:other"));
    const DskPersonCardActions lin = state->cards().personCardActions(cardPersonOf(QStringLiteral("lin"), QString()));
    EXPECT_FALSE(lin.clearHistory); // not the open conversation
    EXPECT_EQ(lin.chat->rowKey, QStringLiteral("p:lin"));
    // Without a row of its own a person has no chat settings to act on.
    EXPECT_FALSE(state->cards().personCardActions(cardPersonOf(QStringLiteral("zhou"), QStringLiteral("周明"))).chat);
    // Messaging ends in onOpen with the key of lin's row.
    test::runTask(lin.message());
    EXPECT_EQ(calls, QStringList{QStringLiteral("open p:lin")});

    // A chat sender's card: only the settings of the sender's own conversation.
    state->cards().openBareCard(cardPersonOf(QStringLiteral("other"), QString()));
    // The card was not awaited, yet its actions are here already: the call runs up to the dialog's
    // wait before it returns.
    ASSERT_EQ(personActions.size(), 1);
    EXPECT_EQ(personActions.last().chat->rowKey, QStringLiteral("p:other"));
    // A bare card offers neither a remark nor a message button, while the card built from the row
    // above can do the latter.
    EXPECT_FALSE(personActions.last().saveRemark);
    EXPECT_FALSE(personActions.last().message);
    pass(1000ms); // the dialog closes
    EXPECT_FALSE(state->cards().cardOpen());
}

TEST_F(ShellCardsTest, OneCardDialogAtATimeAndAFailedDialogFreesTheNext)
{
    make();
    const DskListEntry row = cardRow(QStringLiteral("p:lin"), QStringLiteral("林晓"));
    // Left unawaited so that the dialog is still open when the second card is asked for.
    state->cards().openRowCard(row);
    EXPECT_TRUE(state->cards().cardOpen());
    state->cards().openCard(cardPersonOf(QStringLiteral("zhou"), QStringLiteral("周明")));
    // The second request opened no dialog while the first was up.
    ASSERT_EQ(personCards.size(), 1);
    EXPECT_EQ(personCards.first().accid, QStringLiteral("p:lin")); // no peer id: the key stands in
    // The card came from a row, so the person has a session by definition.
    EXPECT_TRUE(personCards.first().hasSession);
    pass(1000ms);
    EXPECT_FALSE(state->cards().cardOpen());

    DskShellDeps failing;
    state.reset();
    make();
    // A dialog that fails still lets the next card open.
    DskDesktopShell inputs = state->inputs();
    failing.trace = &ring;
    failing.clock = &time;
    // The co_return after the throw makes the lambda a coroutine, so the failure comes out of the
    // awaited dialog, as it would from a real one.
    failing.showPersonCard = [](DskPerson, DskPersonCardActions) -> QCoro::Task<void> {
        throw StateError(QStringLiteral("坏了"));
        co_return;
    };
    // The inputs were copied out of the old shell, so they outlive it when this assignment
    // destroys it. Only the person dialog is supplied, as no team card is opened from here on.
    state = std::make_unique<DskDesktopShellState>(inputs, failing);
    state->window().start();
    // The error reaches the caller, and the mark for an open card must be cleared all the same;
    // otherwise no card could be opened again.
    EXPECT_THROW(test::runTask(state->cards().openCard(cardPersonOf(QStringLiteral("zhou"), QString()))), StateError);
    EXPECT_FALSE(state->cards().cardOpen());
}

TEST_F(ShellCardsTest, AnotherTeamsCardShowsThatTeamAndActsOnItsOwnRowOnly)
{
    make(QStringLiteral("t:team1"));
    // A team that is not open is loaded by id, which needs no time, so the task can be awaited
    // directly.
    test::runTask(state->cards().openTeamCard(cardRow(QStringLiteral("t:team2"), QStringLiteral("运营组"), QStringLiteral("team2"), true)));
    ASSERT_EQ(teamCards.size(), 1);
    EXPECT_EQ(teamCards.last().snapshot.teamId, QStringLiteral("team2"));
    ASSERT_TRUE(teamCards.last().chat);
    EXPECT_EQ(teamCards.last().chat->rowKey, QStringLiteral("t:team2"));
    // Managing and clearing act on the open conversation, so a card for another team must not
    // offer them: here they would hit team1.
    EXPECT_FALSE(teamCards.last().manage);
    EXPECT_FALSE(teamCards.last().clearHistory);
    EXPECT_FALSE(calls.contains(QStringLiteral("loadOpened")));

    // This is the open team, so loadOpened is used, and its 100 ms must be passed by hand instead
    // of awaited.
    state->cards().openTeamCard(cardRow(QStringLiteral("t:team1"), QStringLiteral("设计组"), QStringLiteral("team1"), true));
    pass(100ms);
    ASSERT_EQ(teamCards.size(), 2);
    const DskTeamCardActions open = teamCards.last();
    EXPECT_EQ(open.snapshot.teamId, QStringLiteral("team1"));
    EXPECT_EQ(open.chat->rowKey, QStringLiteral("t:team1"));
    // The snapshot from loadOpened marks the viewer as manager, and the card now has the actions
    // for changing the team.
    ASSERT_TRUE(open.manage);
    ASSERT_TRUE(open.saveProfile);
}

TEST_F(ShellCardsTest, StageTeamCardLoadsByIdAndTakesTheOpenTeamsRename)
{
    make(QStringLiteral("t:team1"));
    test::runTask(state->cards().presentStageTeam(cardRow(QStringLiteral("t:team1"), QStringLiteral("设计组"), QStringLiteral("team1"), true)));
    // The name shows that the stage loaded the team by id, although it is the open one, and
    // replaced the title taken from the row.
    EXPECT_EQ(state->cards().stageTeamSnapshot()->name, QStringLiteral("按编号"));
    // The panel saves through editTeam, and the stage card showing the same team takes over the
    // saved name without being presented again.
    test::runTask(state->teamPanel().saveTeamEdit(QStringLiteral("新名字"), std::nullopt));
    EXPECT_EQ(state->cards().stageTeamSnapshot()->name, QStringLiteral("新名字"));

    // A hit without a team id keeps the stand-in and asks nothing.
    calls.clear();
    state->search().openHitAvatar({DskSearchBucket::team, QStringLiteral("t:x"), QStringLiteral("外面的群"), {}, std::nullopt, true});
    EXPECT_EQ(state->cards().stageTeamSnapshot()->name, QStringLiteral("外面的群"));
    EXPECT_EQ(state->cards().stageTeamSnapshot()->inviteMode, 1);
    // Without a team id there is nothing to load by, so the snapshot is made from the hit's title
    // alone.
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ShellCardsTest, StageCardStatesOutliveRebuildsAndGoWithTheirCard)
{
    make();
    DskShellCards &cards = state->cards();
    // With no card on the stage there is no state to hand out.
    EXPECT_FALSE(cards.stagePersonCard().state);
    cards.presentStagePerson(cardPersonOf(QStringLiteral("lin"), QStringLiteral("林晓")));
    const DskStageCardState<DskPersonCardState> person = cards.stagePersonCard();
    ASSERT_TRUE(person.state);
    // Fresh is true for the first request after a card is presented and false for later ones,
    // which tells the stage whether the state is new to it.
    EXPECT_TRUE(person.fresh);
    person.state->flip(DskCardSwitch::sound, false);
    // The stage asks again on every rebuild: the same state, with what was changed on it.
    const DskStageCardState<DskPersonCardState> rebuilt = cards.stagePersonCard();
    // The pointers are compared, not the contents: a second state with equal values would lose the
    // flipped switch.
    EXPECT_EQ(rebuilt.state, person.state);
    EXPECT_FALSE(rebuilt.fresh);
    EXPECT_FALSE(rebuilt.state->switches().values[int(DskCardSwitch::sound)]);

    // A QPointer becomes null when its object is destroyed, so the test can check the lifetime
    // without touching freed memory. The plain pointers in person and rebuilt must not be used
    // once the team is presented.
    const QPointer<DskPersonCardState> personGone(person.state);
    const DskListEntry row = cardRow(QStringLiteral("t:team2"), QStringLiteral("运营组"), QStringLiteral("team2"), true);
    test::runTask(cards.presentStageTeam(row));
    // The stage holds one card at a time, so presenting a team ends the person's card and destroys
    // its state.
    EXPECT_FALSE(cards.stagePersonCard().state);
    EXPECT_FALSE(personGone);
    const DskStageCardState<DskTeamCardState> team = cards.stageTeamCard();
    ASSERT_TRUE(team.state);
    EXPECT_TRUE(team.fresh);
    EXPECT_EQ(team.state->shown().name, QStringLiteral("按编号"));
    EXPECT_FALSE(cards.stageTeamCard().fresh);

    // The same team presented again is a new card.
    const QPointer<DskTeamCardState> teamGone(team.state);
    // Being the same row does not matter: presenting always starts over, so the old state is
    // destroyed and the next request is fresh.
    test::runTask(cards.presentStageTeam(row));
    EXPECT_TRUE(cards.stageTeamCard().fresh);
    EXPECT_FALSE(teamGone);
    cards.clearStageCard();
    EXPECT_FALSE(cards.stageTeamCard().state);
}

TEST_F(ShellCardsTest, AStageCardsStateGoesAsSoonAsTheCardLeavesTheStage)
{
    make();
    DskShellCards &cards = state->cards();
    const DskPerson lin = cardPersonOf(QStringLiteral("lin"), QStringLiteral("林晓"));
    cards.presentStagePerson(lin);
    // Kept as a QPointer because the state belongs to the cards object and is about to be
    // destroyed there.
    const QPointer<DskPersonCardState> shown(cards.stagePersonCard().state);
    ASSERT_TRUE(shown);
    shown->flip(DskCardSwitch::sound, false);
    // The stage may next show a page it keeps and never ask for the card again.
    cards.clearStageCard();
    // Already gone, although stagePersonCard() has not been called since the card was cleared.
    EXPECT_FALSE(shown);
    cards.presentStagePerson(lin);
    // This state starts without the earlier change and loads its settings while the event loop
    // turns, so the test waits for loaded() before it reads the switch.
    const DskStageCardState<DskPersonCardState> again = cards.stagePersonCard();
    EXPECT_TRUE(again.fresh);
    // A new card, and the switch as it was stored.
    EXPECT_TRUE(test::spinUntil([&] { return again.state->chat().settings()->loaded(); }));
    // The state that was flipped no longer exists, so the value has come back through the
    // fixture's alert store, which both cards share.
    EXPECT_FALSE(again.state->switches().values[int(DskCardSwitch::sound)]);
}

TEST_F(ShellCardsTest, PanelReloadsAfterAMemberActionAndClosesAfterLeaving)
{
    make(QStringLiteral("t:team1"));
    state->teamPanel().openTeam();
    // Lets the panel's first load finish; its line in calls is then cleared so that only the
    // member action is seen.
    pass(100ms);
    ASSERT_TRUE(state->teamPanel().snapshot());
    calls.clear();
    // Refers into the shell's own inputs, so it must not be used after setInputs below.
    const DskTeamBoard &teams = *state->inputs().teams;
    const DskPerson member = cardPersonOf(QStringLiteral("m1"), QStringLiteral("成员"));
    // The reload has to follow the removal, or the panel would show the member list from before
    // it. The 100 ms passed next are for that reload.
    state->teamPanel().teamActionThenReload([&teams, member] { return teams.removeMember(member); });
    pass(100ms);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("remove m1"), QStringLiteral("loadOpened")}));
    EXPECT_TRUE(state->teamPanel().isOpen());
    // Nothing is left to reload after leaving, so the panel closes once the action has finished.
    test::runTask(state->teamPanel().teamActionThenClose(teams.leaveTeam));
    EXPECT_FALSE(state->teamPanel().isOpen());

    DskDesktopShell bare = state->inputs();
    bare.teams->setChatBannedMode = nullptr;
    state->setInputs(bare);
    try {
        // An action the board does not supply must end in a StateError with a text for the user,
        // not in a call to an empty function.
        test::runTask(state->teamPanel().setChatBannedMode(1));
        ADD_FAILURE() << "no board action must fail";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("群资料没有加载出来"));
    }
}

} // namespace
} // namespace orvane
