#pragma once

#include "friends/card_share_flow.h"
#include "friends/friend_page_kit.h"
#include "friends/friend_screens.h"
#include "teams/team_picker_state.h"
#include "ui/theme/ovix_scaffold.h"

#include <QPointer>

namespace orvane {

class TeamPickerModel;

// The team picker page: a search over the teams the user has joined; a tapped row closes it
// with that JoinedTeamItem, going back closes it with nothing. It loads once when built and
// again only on "重试".
class TeamPickerPage final : public OvixScaffold
{
public:
    TeamPickerPage(TeamPickerArgs args, OvixTheme theme = ovixSnowTheme(), QPointer<FriendFaces> faces = {},
                   QWidget *parent = nullptr);
    ~TeamPickerPage() override;

    TeamPickerState *state() const { return state_; }
    TeamPickerModel *model() const { return model_; }
    QListView *list() const { return body_.list; }
    QLineEdit *searchField() const { return body_.search; }

    // A tap on the row of that team, as the list forwards it.
    void pickTeam(const QString &teamId);

private:
    void render();

    OvixTheme theme_;
    QPointer<FriendFaces> faces_;
    TeamPickerState *state_;
    FriendSearchBody body_;
    TeamPickerModel *model_;
    bool closing_ = false;
};

// The card sharing's "群" choice: pushes the picker titled "选择群" as `screens` say and gives the
// picked team, none when the user leaves it.
CardSharePickTeam pickTeamWith(FriendScreens screens);

} // namespace orvane
