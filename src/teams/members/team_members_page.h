#pragma once

#include "teams/members/team_members_inputs.h"
#include "ui/theme/ovix_scaffold.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

class QStackedLayout;

namespace orvane {

class FriendFailedPane;
class FriendPageBar;
class OvixBatchBar;
class OvixButton;
class TeamMembersList;
class TeamMembersState;

// "群成员": every member of one team in the sections "群主", "管理员" and "成员", with the menu
// of what the viewer may do to each, and the batch mode that removes or mutes up to ten at
// once. Renders its TeamMembersState; the list is painted over a model, so a reload repaints
// only the rows that changed. Closes without a result.
class TeamMembersPage final : public OvixScaffold
{
public:
    explicit TeamMembersPage(TeamMembersInputs inputs, QWidget *parent = nullptr);
    ~TeamMembersPage() override;

    TeamMembersState &state() const { return *state_; }
    TeamMembersList *list() const { return list_; }

    // What the controls run, for the controls and for tests.
    void tapMember(const QString &accid);
    QCoro::Task<void> openMenu(QString accid);
    QCoro::Task<void> memberAction(QString accid, QString value);
    QCoro::Task<void> batchRemove();
    QCoro::Task<void> batchMute(bool mute);

private:
    void buildBody();
    void render();
    void renderBatchBar();
    void openMember(const QString &accid);
    QCoro::Task<bool> confirm(QString text, QString key);
    void snack(const QString &text);

    TeamMembersInputs inputs_;
    TeamMembersState *state_;
    FriendPageBar *bar_;
    OvixButton *toggle_;
    QStackedLayout *stack_;
    QWidget *loading_;
    FriendFailedPane *failed_;
    TeamMembersList *list_;
    QPointer<OvixBatchBar> batchBar_;
    QString batchShape_; // what the bar's buttons were made for
    OvixButton *batchMute_ = nullptr;
    OvixButton *batchUnmute_ = nullptr;
    OvixButton *batchRemove_ = nullptr;
};

} // namespace orvane
