#pragma once

#include "teams/create/create_team_state.h"
#include "ui/theme/ovix_scaffold.h"

class QLabel;

namespace orvane {

class ContactMultiPicker;
class OvixButton;

// "发起群聊": the friends to pick, a note that the user joins by themself, the error of the last
// try and the button that creates the team. The new team's chat takes the page's place.
class CreateTeamPage final : public OvixScaffold
{
public:
    explicit CreateTeamPage(CreateTeamInputs inputs, QWidget *parent = nullptr);
    ~CreateTeamPage() override;

    CreateTeamState *state() const { return state_; }
    ContactMultiPicker *picker() const { return picker_; }

private:
    void render();
    void enterChat(const ConversationSummary &conversation);

    OvixTheme theme_;
    CreateTeamState *state_;
    ContactMultiPicker *picker_;
    QLabel *error_;
    OvixButton *submit_;
};

} // namespace orvane
