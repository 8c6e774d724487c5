#pragma once

#include "friends/friend_screens.h"
#include "teams/team_card_join.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;

namespace orvane {

class OvixButton;
class TeamShareAvatars;

// The body of the join sheet: the team's avatar, name and member count, the introduction when
// there is one, the status line and, while the user may apply, "加入群聊".
class TeamCardJoinSheet final : public QWidget
{
public:
    TeamCardJoinSheet(const FriendScreens &screens, TeamLookup lookup, TeamApplyOnCloud applyOnCloud,
                      QWidget *parent = nullptr);

    TeamCardJoinState *state() const { return state_; }
    QLabel *statusLabel() const { return status_; }
    OvixButton *joinButton() const { return join_; }

private:
    void render();

    OvixTheme theme_;
    TeamShareAvatars *avatars_;
    TeamCardJoinState *state_;
    QLabel *intro_;
    QLabel *status_;
    OvixButton *join_;
};

// Shows the join sheet of a shared team card the user is not in (title "群聊", key
// "teamCardJoin") over the window of `anchor`; completes when it is closed. `applyOnCloud`
// carries the IM side of an application to a team that asks for verification.
QCoro::Task<void> showTeamCardJoin(QWidget *anchor, FriendScreens screens, TeamLookup lookup,
                                   TeamApplyOnCloud applyOnCloud);

} // namespace orvane
