#pragma once

#include "friends/friend_screens.h"
#include "teams/profile/team_profile_inputs.h"
#include "ui/theme/ovix_scaffold.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QLabel;

namespace orvane {

class PageRoute;
class SensitiveRuntime;

// What the announcement page is opened with.
struct TeamAnnouncementDetailInputs
{
    FriendScreens screens;
    QString teamId;
    QString text;         // the announcement, trimmed
    bool mayEdit = false; // the owner and managers
    SensitiveRuntime *sensitive = nullptr; // for the editor; none: the process's
};

// "群公告": the announcement, and "编辑" for staff. Closes with true when the announcement was
// changed or cleared here, else with false; every way back closes it that way.
class TeamAnnouncementDetailPage final : public OvixScaffold
{
public:
    explicit TeamAnnouncementDetailPage(TeamAnnouncementDetailInputs inputs, QWidget *parent = nullptr);
    ~TeamAnnouncementDetailPage() override;

    QString shownText() const { return text_; }
    bool changed() const { return changed_; }
    QCoro::Task<void> edit();
    // Leaves with the changed flag.
    void close();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TeamAnnouncementDetailInputs inputs_;
    QString text_;
    bool changed_ = false;
    bool closing_ = false;
    QLabel *body_;
    QPointer<PageRoute> guarded_;
    int guardId_ = 0;
};

// Opens the announcement or introduction page that `opening` names over `from` and answers
// whether the team changed there: what the team profile's openTextPage seam is set to.
QCoro::Task<bool> openTeamTextPage(FriendScreens screens, QWidget *from, TeamTextPageOpening opening);
// The seam itself, over these screens.
std::function<QCoro::Task<bool>(QWidget *from, TeamTextPageOpening opening)> teamTextPageOpener(FriendScreens screens);

} // namespace orvane
