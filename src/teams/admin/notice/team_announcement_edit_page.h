#pragma once

#include "teams/admin/notice/team_text_edit_state.h"
#include "ui/theme/ovix_scaffold.h"

class QPlainTextEdit;

namespace orvane {

class OvixButton;

// The full-page editor of a team's announcement or, in introduction mode, its introduction:
// one borderless field and "完成". Closes with the saved text, trimmed (a QString), or with
// nothing when the user leaves without saving.
class TeamAnnouncementEditPage final : public OvixScaffold
{
public:
    explicit TeamAnnouncementEditPage(TeamTextEditInputs inputs, QWidget *parent = nullptr);

    TeamTextEditState &state() const { return *state_; }
    QPlainTextEdit *field() const { return field_; }
    void save();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    OvixTheme theme_;
    TeamTextEditState *state_;
    OvixButton *done_;
    QPlainTextEdit *field_;
    bool focused_ = false;
    bool closing_ = false;
};

} // namespace orvane
