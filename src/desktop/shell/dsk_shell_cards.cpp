/*
 * Prepares person and team cards for two places: the stage, which holds one card at a time as
 * state, and dialogs, which are shown and awaited. Both gather a card's actions from the current
 * inputs, so what a card offers depends on the boards present and on which conversation is open.
 * Stage changes are announced with changed(), after which stagePersonCard() and stageTeamCard()
 * deliver the card state. Loads can outlast the card or this object, so after a suspension the
 * code checks that its result is still wanted.
 */
#include "desktop/shell/dsk_shell_cards.h"

#include "core/transport/errors.h"
#include "desktop/panes/cards/dsk_person_card_state.h"
#include "desktop/panes/cards/dsk_team_card_state.h"
#include "desktop/shell/dsk_list_column_row.h"
#include "desktop/shell/dsk_shell_list.h"
#include "desktop/shell/dsk_shell_search.h"
#include "desktop/shell/dsk_shell_team_panel.h"

#include <QPointer>
#include <algorithm>

namespace orvane {
namespace {

// Card actions hand back the shell's own coroutines: a coroutine lambda's captures would
// dangle once the card drops the action while the call is suspended.
QCoro::Task<void> dskCardGone()
{
    co_return;
}

// The answer for a save whose panel is gone: it fails when awaited, so the card does not take the
// edit as stored.
QCoro::Task<DskTeamSnapshot> dskCardGoneFails()
{
    throw StateError(DskShellTeamPanel::kTeamLoadFailed);
    // Not reached, but a co_return is what makes this function a coroutine; without it the throw
    // would happen at the call and not at the await.
    co_return DskTeamSnapshot{};
}

} // namespace

// Builds a team snapshot from what the list row knows, to be shown until the real one is loaded or
// in its place when loading fails. An unknown member count becomes 0.
DskTeamSnapshot dskPlaceholderTeamSnapshot(const DskListEntry &row)
{
    DskTeamSnapshot snapshot;
    snapshot.name = row.title;
    snapshot.teamId = row.peerId;
    snapshot.memberCount = row.memberCount.value_or(0);
    snapshot.inviteMode = 1;
    return snapshot;
}

DskShellCards::DskShellCards(DskShellContext &context, DskShellList &list, DskShellSearch &search,
                             DskShellTeamPanel &teamPanel)
    : context_(context), list_(list), search_(search), teamPanel_(teamPanel)
{
    // The panel edits the open team, and a stage card showing that same team has to take the edit
    // over.
    connect(&teamPanel, &DskShellTeamPanel::edited, this, &DskShellCards::takeTeamEdit);
}

// Defined here because destroying the owned card states needs their complete types.
DskShellCards::~DskShellCards() = default;

// Finds a person's one-to-one conversation, with visible rows before hidden ones. The account
// decides if one is given; the name is tried when the account is empty or matches no row, and then
// the first row of that title wins.
std::optional<DskListEntry> DskShellCards::entryFor(const DskPerson &person) const
{
    if (!inputs().threads)
        return std::nullopt;
    // A hidden conversation is still the person's own: its card can unhide it.
    const QList<DskListEntry> rows = inputs().threads->rows + inputs().threads->hiddenRows;
    // A same-named person's earlier row must not win over the row of this account.
    if (!person.accid.isEmpty()) {
        // The colon keeps the match to a whole account: for "u7" a key "x:u7" matches and "x:au7"
        // does not.
        const QString suffix = QLatin1Char(':') + person.accid;
        for (const DskListEntry &row : rows) {
            if (!row.isTeam && (row.peerId == person.accid || row.key == person.accid || row.key.endsWith(suffix)))
                return row;
        }
    }
    for (const DskListEntry &row : rows) {
        if (!row.isTeam && row.title == person.name)
            return row;
    }
    return std::nullopt;
}

bool DskShellCards::personHasSession(const DskPerson &person) const
{
    return person.hasSession || entryFor(person).has_value();
}

// Turns a row into the person its card shows, preferring the contact board's fuller record. The
// account is looked for among all contacts before names are tried, so a namesake earlier in the
// list cannot win. Without a match the person carries just account and title. A session is set in
// each case, since the row itself is one.
DskPerson DskShellCards::cardPerson(const DskListEntry &row) const
{
    const QString accid = (row.peerId.isEmpty() ? row.key : row.peerId).trimmed();
    if (inputs().contacts) {
        const QList<DskPerson> &people = inputs().contacts->people;
        auto found = std::find_if(people.cbegin(), people.cend(), [&](const DskPerson &p) { return p.accid == accid; });
        if (found == people.cend())
            found = std::find_if(people.cbegin(), people.cend(), [&](const DskPerson &p) { return p.name == row.title; });
        if (found != people.cend()) {
            DskPerson person = *found;
            person.hasSession = true;
            return person;
        }
    }
    DskPerson person;
    person.accid = accid;
    person.name = row.title;
    person.hasSession = true;
    return person;
}

// Asks a board for the person's conversation and opens it. The contact board's handler is
// preferred, then the team board's; with neither the call ends quietly.
QCoro::Task<void> DskShellCards::messagePerson(DskPerson person)
{
    // Held in a local copy, so the function outlives a change of the inputs while it is being
    // awaited.
    auto action = inputs().contacts && inputs().contacts->onMessage ? inputs().contacts->onMessage
                  : inputs().teams                                 ? inputs().teams->messagePerson
                                                                  : nullptr;
    if (!action)
        co_return;
    QPointer<DskShellCards> self(this);
    auto asked = action(std::move(person));
    const std::optional<QString> key = co_await asked;
    // The shell may have been closed or destroyed during the wait, and a missing or empty key
    // means there is nothing to open.
    if (self && self->context_.shown() && key && !key->isEmpty())
        self->list_.openThread(*key);
}

std::optional<DskCardChat> DskShellCards::cardChat(const QString &rowKey) const
{
    if (!inputs().threads || !inputs().threads->cardChat)
        return std::nullopt;
    return inputs().threads->cardChat(rowKey);
}

// Collects what a person's card can do. An action left empty has no board to serve it; resolve and
// remark fall back from contacts to teams, while tags come from contacts alone.
DskPersonCardActions DskShellCards::personCardActions(const DskPerson &person)
{
    DskPersonCardActions actions;
    const std::optional<DskListEntry> row = entryFor(person);
    if (inputs().contacts && inputs().contacts->resolve)
        actions.resolve = inputs().contacts->resolve;
    else if (inputs().teams)
        actions.resolve = inputs().teams->resolvePerson;
    if (inputs().contacts && inputs().contacts->saveRemark)
        actions.saveRemark = inputs().contacts->saveRemark;
    else if (inputs().teams)
        actions.saveRemark = inputs().teams->saveRemark;
    if (inputs().contacts && inputs().contacts->editTags)
        actions.editTags = inputs().contacts->editTags;
    if (row) {
        actions.chat = cardChat(row->key);
        // The team board's function takes the open conversation, so it is offered just when the
        // person's row is the selected one.
        if (inputs().teams && inputs().threads && inputs().threads->selectedKey == row->key)
            actions.clearHistory = inputs().teams->clearHistory;
    }
    QPointer<DskShellCards> self(this);
    // Captures copies and a guarded pointer, as the card may hold the action longer than this
    // object lives. The lambda is no coroutine itself; it passes the person by value into one.
    actions.message = [self, person] { return self ? self->messagePerson(person) : dskCardGone(); };
    return actions;
}

// Collects what a team's card can do. Message, profile and chat settings work for whichever team
// the row names; clearing history, managing and saving go through the open conversation and are
// added just when this row is selected. The snapshot is the caller's choice and decides whether
// the viewer counts as a manager.
DskTeamCardActions DskShellCards::teamCardActions(const DskListEntry &row, const DskTeamSnapshot &snapshot)
{
    DskTeamCardActions actions;
    actions.title = row.title;
    // The card's settings act on the shown team's own row, whichever conversation is open.
    actions.chat = cardChat(row.key);
    actions.faces = dskSessionGroupFaces(row);
    actions.snapshot = snapshot;
    QPointer<DskShellList> list(&list_);
    actions.message = [list, key = row.key] {
        if (list)
            list->openThread(key);
    };
    if (auto openProfile = inputs().openTeamProfile; openProfile && !row.peerId.trimmed().isEmpty()) {
        actions.openProfile = [openProfile, teamId = row.peerId.trimmed(), title = row.title](QWidget *from) {
            openProfile(from, teamId, title);
        };
    }
    const bool open = inputs().threads && inputs().threads->selectedKey == row.key;
    if (!open || !inputs().teams)
        return actions;
    actions.clearHistory = inputs().teams->clearHistory;
    if (snapshot.viewerIsManager) {
        QPointer<DskShellTeamPanel> panel(&teamPanel_);
        // With the panel gone, managing ends quietly, whereas saving below reports a failure,
        // because a lost edit must not look like a success.
        actions.manage = [panel] { return panel ? panel->openTeam() : dskCardGone(); };
        if (inputs().teams->editTeam) {
            actions.saveProfile = [panel](QString name, QString announcement) {
                return panel ? panel->saveTeamEdit(std::move(name), std::move(announcement)) : dskCardGoneFails();
            };
        }
    }
    return actions;
}

void DskShellCards::presentStagePerson(const DskPerson &person, std::optional<bool> hasSession)
{
    DskPerson shown = person;
    shown.hasSession = hasSession.value_or(personHasSession(person));
    search_.dropFocus();
    // A person card that follows a person card stays one card: the card itself tells whether
    // it starts over (another person) or keeps what was changed on it (the same one).
    std::unique_ptr<DskPersonCardState> card = std::move(personCard_);
    // The card was moved out first because this call resets it along with the rest of the stage.
    dropStageCard();
    personCard_ = std::move(card);
    stagePerson_ = shown;
    Q_EMIT changed();
}

QCoro::Task<void> DskShellCards::presentStageTeam(DskListEntry row)
{
    search_.dropFocus();
    dropStageCard();
    // Read after dropStageCard(), which raises it; an earlier reading would make this load look
    // outdated from the start.
    const int generation = stageGeneration_;
    stageTeamRow_ = row;
    stageTeamSnapshot_ = dskPlaceholderTeamSnapshot(row);
    Q_EMIT changed();
    const QString teamId = row.peerId.trimmed();
    if (!inputs().teams || !inputs().teams->loadById || teamId.isEmpty())
        co_return;
    auto load = inputs().teams->loadById;
    QPointer<DskShellCards> self(this);
    std::optional<DskTeamSnapshot> snapshot;
    try {
        snapshot = co_await load(teamId);
    } catch (...) {
        // The stand-in stays.
    }
    // Another card may have taken the stage meanwhile: if this load began at generation 4 and a
    // second team raised it to 5, the late answer is discarded and cannot overwrite the second
    // team.
    if (!snapshot || !self || !self->context_.shown() || self->stageGeneration_ != generation)
        co_return;
    self->stageTeamSnapshot_ = std::move(snapshot);
    Q_EMIT self->changed();
}

// Empties the stage and invalidates running loads. It sends no signal, so callers emit changed()
// once they have put the new content in place.
void DskShellCards::dropStageCard()
{
    ++stageGeneration_;
    stagePerson_.reset();
    stageTeamRow_.reset();
    stageTeamSnapshot_.reset();
    personCard_.reset();
    teamCard_.reset();
}

void DskShellCards::clearStageCard()
{
    // An empty stage stays silent, so repeated calls cause no needless updates.
    if (!stageCardShown())
        return;
    dropStageCard();
    Q_EMIT changed();
}

// Makes the card state on first demand and presents the person again on later calls, which also
// renews the actions from the current inputs. The flag in the result is true when the card is new
// or has started over; otherwise the same card goes on. The pointer stays owned here and is void
// once the stage is dropped.
DskStageCardState<DskPersonCardState> DskShellCards::stagePersonCard()
{
    if (!stagePerson_)
        return {};
    const bool made = !personCard_;
    if (made)
        personCard_ = std::make_unique<DskPersonCardState>();
    const DskPerson shown = *stagePerson_;
    const bool startedOver = personCard_->present(shown, personCardActions(shown));
    return {personCard_.get(), startedOver || made};
}

// Works like the person's card, except that the flag reports creation alone. The second call after
// a load finds the existing card and presents the loaded snapshot on it.
DskStageCardState<DskTeamCardState> DskShellCards::stageTeamCard()
{
    if (!stageTeamRow_)
        return {};
    const bool made = !teamCard_;
    if (made)
        teamCard_ = std::make_unique<DskTeamCardState>();
    const DskListEntry row = *stageTeamRow_;
    teamCard_->present(teamCardActions(row, stageTeamSnapshot_.value_or(dskPlaceholderTeamSnapshot(row))));
    return {teamCard_.get(), made};
}

void DskShellCards::takeTeamEdit(const DskTeamSnapshot &snapshot)
{
    // The team panel tells the view right after.
    const bool stageShowsOpenTeam =
        stageTeamRow_ && inputs().threads && inputs().threads->selectedKey == stageTeamRow_->key;
    if (stageShowsOpenTeam)
        stageTeamSnapshot_ = snapshot;
}

// Completes when the dialog does, as the inner call is awaited in both branches.
QCoro::Task<void> DskShellCards::openRowCard(DskListEntry row)
{
    if (row.isTeam) {
        auto opened = openTeamCard(std::move(row));
        co_await opened;
    } else {
        auto opened = openCard(cardPerson(row), true);
        co_await opened;
    }
}

QCoro::Task<void> DskShellCards::openCard(DskPerson person, std::optional<bool> hasSession)
{
    // Checked before the actions are gathered, and once more in showPersonDialog(), which
    // openBareCard() reaches without passing here.
    if (cardOpen_ || !context_.shown())
        co_return;
    person.hasSession = hasSession.value_or(personHasSession(person));
    // Gathered while the person is still intact; the next statement moves it away.
    DskPersonCardActions actions = personCardActions(person);
    auto shown = showPersonDialog(std::move(person), std::move(actions));
    co_await shown;
}

QCoro::Task<void> DskShellCards::openBareCard(DskPerson person)
{
    // A chat sender's card offers nothing but the settings of the sender's own conversation.
    DskPersonCardActions actions;
    if (const std::optional<DskListEntry> row = entryFor(person))
        actions.chat = cardChat(row->key);
    auto shown = showPersonDialog(std::move(person), std::move(actions));
    co_await shown;
}

// Shows the dialog and returns when it has finished. The open flag is set before the first
// suspension, so a second request made meanwhile ends at once without a dialog.
QCoro::Task<void> DskShellCards::showPersonDialog(DskPerson person, DskPersonCardActions actions)
{
    // One card dialog at a time; a dialog that fails still lets the next one open.
    if (cardOpen_ || !context_.shown() || !context_.deps().showPersonCard)
        co_return;
    cardOpen_ = true;
    QPointer<DskShellCards> self(this);
    std::exception_ptr failure;
    try {
        auto shown = context_.deps().showPersonCard(std::move(person), std::move(actions));
        co_await shown;
    } catch (...) {
        // The failure is kept so the flag can be cleared first; it is then thrown on to whoever
        // awaits the call.
        failure = std::current_exception();
    }
    if (self)
        self->cardOpen_ = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> DskShellCards::openTeamCard(DskListEntry row)
{
    if (cardOpen_ || !context_.shown())
        co_return;
    // Set before loading, not just before showing, so a second click during a slow load does not
    // open a second dialog.
    cardOpen_ = true;
    QPointer<DskShellCards> self(this);
    std::exception_ptr failure;
    try {
        const bool open = inputs().threads && inputs().threads->selectedKey == row.key;
        DskTeamSnapshot snapshot;
        if (open && teamPanel_.snapshot()) {
            snapshot = *teamPanel_.snapshot();
        } else if (open && inputs().teams && inputs().teams->loadOpened) {
            auto load = inputs().teams->loadOpened;
            try {
                snapshot = co_await load();
            } catch (...) {
            }
        } else if (!open) {
            // Another team's card shows that team, never the open one.
            snapshot = dskPlaceholderTeamSnapshot(row);
            const QString teamId = row.peerId.trimmed();
            if (inputs().teams && inputs().teams->loadById && !teamId.isEmpty()) {
                auto load = inputs().teams->loadById;
                try {
                    snapshot = co_await load(teamId);
                } catch (...) {
                }
            }
        }
        // Loading may have suspended, so the object, the shell and the dialog function are checked
        // anew; if one is missing, the flag is still cleared below.
        if (self && self->context_.shown() && self->context_.deps().showTeamCard) {
            DskTeamCardActions actions = self->teamCardActions(row, snapshot);
            actions.message = [] {}; // the dialog closes itself; the conversation is open already
            // Copied so that the function stays alive for the whole dialog, even if this object
            // goes away under it.
            auto show = self->context_.deps().showTeamCard;
            auto shown = show(std::move(actions));
            co_await shown;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        self->cardOpen_ = false;
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace orvane

#include "moc_dsk_shell_cards.cpp"
