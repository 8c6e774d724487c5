#include "desktop/shell/dsk_stage_panes.h"

#include "desktop/shell/dsk_shell_state.h"

namespace orvane {

DskKeptPage dskStagePane(DskDesktopShellState &state)
{
    const DskDesktopShell &inputs = state.inputs();
    switch (state.list().pane()) {
    case DskPane::contacts:
        if (state.list().showNewFriends() && inputs.newFriendsBuilder) {
            // The pane loads its requests when it is made: it is made once per visit.
            auto builder = inputs.newFriendsBuilder;
            return {QStringLiteral("new-friends"), [builder] { return builder(); }, {}};
        }
        return {};
    case DskPane::favorites:
        return dskSocialStage(state);
    case DskPane::me:
        return dskMeStage(state);
    case DskPane::settings:
        return dskSettingsStage(state);
    default:
        return {};
    }
}

DskKeptPage dskPaneList(DskDesktopShellState &state)
{
    switch (state.list().pane()) {
    case DskPane::contacts:
        return dskContactsPaneList(state);
    case DskPane::favorites:
        return dskSocialPaneList(state);
    case DskPane::me:
        return dskMePaneList(state);
    case DskPane::settings:
        return dskSettingsPaneList(state);
    default:
        return {};
    }
}

} // namespace orvane
