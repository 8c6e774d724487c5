#pragma once

#include "desktop/shell/dsk_shell_context.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>
#include <optional>

namespace orvane {

class DskPersonCardState;
class DskShellList;
class DskShellSearch;
class DskShellTeamPanel;
class DskTeamCardState;

// The team card's stand-in until the team's own snapshot arrives: the row's name, team id
// and member count, invite mode 1, nothing else.
DskTeamSnapshot dskPlaceholderTeamSnapshot(const DskListEntry &row);

// The state of the card on the stage, brought up to date with what the card shows now.
// fresh: made or started over just now, so the card takes the keyboard focus.
template<typename State>
struct DskStageCardState
{
    State *state = nullptr;
    bool fresh = false;
};

// The shell's cards: the person or team card shown on the stage (with the states that keep
// what is typed into it across the stage's rebuilds), the card dialogs, one at a time, and
// what a card offers. It finds the person or row behind a card: ids and keys first, names only
// as a fallback.
class DskShellCards final : public QObject
{
    Q_OBJECT
public:
    // A card's message action opens its conversation through the list; showing a card leaves
    // the search box; a team card reads and manages the open team through the team panel.
    DskShellCards(DskShellContext &context, DskShellList &list, DskShellSearch &search,
                  DskShellTeamPanel &teamPanel);
    ~DskShellCards() override;

    // The stage card.
    bool stageCardShown() const { return stagePerson_ || stageTeamRow_; }
    const std::optional<DskPerson> &stagePerson() const { return stagePerson_; }
    const std::optional<DskListEntry> &stageTeamRow() const { return stageTeamRow_; }
    const std::optional<DskTeamSnapshot> &stageTeamSnapshot() const { return stageTeamSnapshot_; }
    // has-session: none asks personHasSession().
    void presentStagePerson(const DskPerson &person, std::optional<bool> hasSession = std::nullopt);
    QCoro::Task<void> presentStageTeam(DskListEntry row);
    void clearStageCard();
    // Takes the card off the stage without telling the view: the caller's own change does.
    void dropStageCard();
    // The states of the stage's cards, made when the stage first asks and handed the card's
    // current actions on every ask. A state goes as soon as its card leaves the stage, a team
    // card's also when another team card is presented.
    DskStageCardState<DskPersonCardState> stagePersonCard();
    DskStageCardState<DskTeamCardState> stageTeamCard();

    std::optional<DskListEntry> entryFor(const DskPerson &person) const;
    bool personHasSession(const DskPerson &person) const;
    DskPerson cardPerson(const DskListEntry &row) const;
    QCoro::Task<void> messagePerson(DskPerson person);
    // The chat settings of the list row of this key; none without a row or a thread board.
    std::optional<DskCardChat> cardChat(const QString &rowKey) const;
    DskPersonCardActions personCardActions(const DskPerson &person);
    // The actions of a team card for a row. Only the open conversation's card may act: the
    // team board's operations address the open team, so another team's card only shows.
    DskTeamCardActions teamCardActions(const DskListEntry &row, const DskTeamSnapshot &snapshot);

    // The card dialogs.
    bool cardOpen() const { return cardOpen_; }
    QCoro::Task<void> openRowCard(DskListEntry row);
    QCoro::Task<void> openCard(DskPerson person, std::optional<bool> hasSession = std::nullopt);
    QCoro::Task<void> openTeamCard(DskListEntry row);
    // A card of a chat member: no mute, pin, remark, message or clear actions.
    QCoro::Task<void> openBareCard(DskPerson person);

Q_SIGNALS:
    void changed();

private:
    const DskDesktopShell &inputs() const { return context_.inputs(); }
    QCoro::Task<void> showPersonDialog(DskPerson person, DskPersonCardActions actions);
    void takeTeamEdit(const DskTeamSnapshot &snapshot);

    DskShellContext &context_;
    DskShellList &list_;
    DskShellSearch &search_;
    DskShellTeamPanel &teamPanel_;
    std::optional<DskPerson> stagePerson_;
    std::optional<DskListEntry> stageTeamRow_;
    std::optional<DskTeamSnapshot> stageTeamSnapshot_;
    int stageGeneration_ = 0;
    std::unique_ptr<DskPersonCardState> personCard_;
    std::unique_ptr<DskTeamCardState> teamCard_;
    bool cardOpen_ = false;
};

} // namespace orvane
