#pragma once

#include "desktop/panes/me/dsk_profile_editor_rules.h"
#include "desktop/shell/win_avatar.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

namespace orvane {

class DskSettingsPageState;

// The profile editor in place of the account section: back, the avatar (a button that
// changes it), nickname and signature with their edit buttons, then the status or the error.
QWidget *dskProfileEditor(DskSettingsPageState &state, const WinPictureLoader &loader);

// The one-field dialog over the anchor's window: the checked text when saved, none when
// cancelled or dismissed. Input errors stay inside the dialog.
QCoro::Task<std::optional<QString>> showDskProfileFieldDialog(QWidget *anchor, DskProfileFieldSpec spec,
                                                              QString initial);

} // namespace orvane
