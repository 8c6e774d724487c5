#include "desktop/shell/dsk_pane.h"
#include "desktop/shell/dsk_shell_state.h"
#include "desktop/shell/dsk_stage_panes.h"

namespace orvane {

DskKeptPage dskSocialStage(DskDesktopShellState &state)
{
    const QString section = state.socialSection().value_or(QString());
    return {QStringLiteral("social:") + section,
            [] { return dskStageTextPage(QStringLiteral("社交"), QStringLiteral("dsk-social-body"), false); }, {}};
}

DskKeptPage dskContactsPaneList(DskDesktopShellState &)
{
    return {};
}

DskKeptPage dskSocialPaneList(DskDesktopShellState &)
{
    return {};
}

} // namespace orvane
