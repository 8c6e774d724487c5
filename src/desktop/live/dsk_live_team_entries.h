#pragma once

#include "desktop/shell/dsk_boards.h"

#include <QString>
#include <QWidget>
#include <functional>

namespace orvane {

class DskDesktopShellView;
class DskLiveHome;

// The social pane's team entries over the live home's session: the create page, the team
// directory, the lookup page of a team number and the join link's check, each framed over the
// window. A chat they open is selected in the messages pane of `shell`, not pushed.
DskTeamEntries dskLiveTeamEntries(DskLiveHome *home, std::function<DskDesktopShellView *()> shell);

// Pushes the lookup page of a team number over the window of `from` with the live home's
// session and IM side.
void dskOpenTeamLookup(QWidget *from, DskLiveHome *home, const QString &teamId);

} // namespace orvane
