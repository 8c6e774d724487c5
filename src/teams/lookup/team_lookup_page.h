#pragma once

#include "teams/lookup/team_lookup_state.h"
#include "ui/theme/ovix_scaffold.h"

#include <QCoro/QCoroTask>

class QLabel;
class QStackedLayout;

namespace orvane {

class OvixButton;

// "群 <id>": the looked-up team's name, its join mode, the user's join state and, while the user
// may apply, "申请加入". It looks the team up when it is built.
class TeamLookupPage final : public OvixScaffold
{
public:
    explicit TeamLookupPage(TeamLookupInputs inputs, QWidget *parent = nullptr);
    ~TeamLookupPage() override;

    TeamLookupState *state() const { return state_; }

private:
    void render();

    OvixTheme theme_;
    TeamLookupState *state_;
    QStackedLayout *stack_;
    QWidget *loading_;
    QLabel *message_;
    QWidget *content_;
    QLabel *name_;
    QLabel *mode_;
    QLabel *status_;
    QLabel *pending_;
    OvixButton *apply_;
};

// The team id read from a team QR code: a malformed one, or one the server does not know,
// offers to scan again; a known one opens the lookup page (until it is closed). True only when
// the user chose "重新扫描".
QCoro::Task<bool> presentTeamQrJoin(QWidget *anchor, FriendScreens screens, QString rawTeamId,
                                    TeamApplyOnCloud applyOnCloud);

} // namespace orvane
