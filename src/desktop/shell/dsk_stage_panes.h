#pragma once

#include "desktop/shell/dsk_kept_page.h"

#include <QString>

class QWidget;

namespace orvane {

class DskDesktopShellState;

// A flat page of one colour with a centred text under a key.
QWidget *dskStageTextPage(const QString &text, const QString &key, bool dark);

// The pages of the contacts, social, me and settings panes in the stage, when the shell
// shows one (no search and no card over it).
DskKeptPage dskStagePane(DskDesktopShellState &state);
DskKeptPage dskSocialStage(DskDesktopShellState &state);
DskKeptPage dskMeStage(DskDesktopShellState &state);
DskKeptPage dskSettingsStage(DskDesktopShellState &state);

// The pane's own list in the list column (contacts, social, me, settings); an empty key leaves
// the column naming the pane.
DskKeptPage dskPaneList(DskDesktopShellState &state);
DskKeptPage dskContactsPaneList(DskDesktopShellState &state);
DskKeptPage dskSocialPaneList(DskDesktopShellState &state);
DskKeptPage dskMePaneList(DskDesktopShellState &state);
DskKeptPage dskSettingsPaneList(DskDesktopShellState &state);

} // namespace orvane
