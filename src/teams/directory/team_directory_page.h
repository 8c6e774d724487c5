#pragma once

#include "teams/directory/team_directory_state.h"
#include "ui/theme/ovix_scaffold.h"

class QLabel;
class QLineEdit;

namespace orvane {

class FriendFailedPane;
class FriendPageStack;
class FriendTapRow;

// "群聊": the joined teams under a search field, the "查找群" line when the search is a team
// number, and the count of the teams shown at the foot. A tapped row opens the team's chat.
// It loads when it is built.
class TeamDirectoryPage final : public OvixScaffold
{
public:
    explicit TeamDirectoryPage(TeamDirectoryInputs inputs, QWidget *parent = nullptr);
    ~TeamDirectoryPage() override;

    TeamDirectoryState *state() const { return state_; }

private:
    void render();
    void renderRows();
    void openLookup(const QString &teamId);
    void enterChat(const ConversationSummary &conversation);

    OvixTheme theme_;
    TeamDirectoryState *state_;
    QLineEdit *search_;
    FriendTapRow *lookup_;
    QLabel *lookupTitle_;
    FriendPageStack *stack_;
    FriendFailedPane *failed_;
    QLabel *empty_;
    QLabel *count_;
};

} // namespace orvane
