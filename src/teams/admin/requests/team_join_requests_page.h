#pragma once

#include "teams/admin/requests/team_join_requests_state.h"
#include "ui/theme/ovix_scaffold.h"

class QLabel;
class QStackedLayout;

namespace orvane {

class FriendListBody;

// "入群申请": one row per request with the applicant, the message and the status; a pending
// request offers "同意" and "拒绝". Renders its TeamJoinRequestsState; no result.
class TeamJoinRequestsPage final : public OvixScaffold
{
public:
    explicit TeamJoinRequestsPage(TeamJoinRequestsInputs inputs, QWidget *parent = nullptr);

    TeamJoinRequestsState &state() const { return *state_; }

private:
    void render();

    OvixTheme theme_;
    TeamJoinRequestsState *state_;
    QStackedLayout *stack_;
    QWidget *loading_;
    QLabel *message_;
    FriendListBody *list_;
};

} // namespace orvane
