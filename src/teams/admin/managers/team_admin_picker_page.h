#pragma once

#include "teams/admin/managers/team_admin_picker_state.h"
#include "ui/theme/ovix_scaffold.h"

class QLabel;
class QListView;
class QStackedLayout;

namespace orvane {

class FriendFailedPane;
class FriendPageBar;
class FriendPickerModel;
class OvixButton;

// "设置管理员": every member but the owner with a check mark, ticked for the managers; "保存"
// applies the difference. Only the owner may save; others see "仅群主可修改". Pops itself
// without a result after a clean save, and stays open showing the read-back otherwise.
class TeamAdminPickerPage final : public OvixScaffold
{
public:
    explicit TeamAdminPickerPage(TeamAdminPickerInputs inputs, QWidget *parent = nullptr);

    TeamAdminPickerState &state() const { return *state_; }
    FriendPickerModel *model() const { return model_; }
    QListView *list() const { return list_; }

private:
    void render();

    OvixTheme theme_;
    TeamAdminPickerState *state_;
    FriendPageBar *bar_;
    OvixButton *save_;
    QStackedLayout *stack_;
    QWidget *loading_;
    FriendFailedPane *failed_;
    QLabel *notOwner_;
    QListView *list_;
    FriendPickerModel *model_;
    bool closing_ = false;
};

} // namespace orvane
