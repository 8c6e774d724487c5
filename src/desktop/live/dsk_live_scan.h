#pragma once

#include "desktop/shell/dsk_shell_inputs.h"
#include "friends/friend_screens.h"

#include <QWidget>
#include <functional>

namespace orvane {

class DskLiveHome;

// The social pane's "扫一扫": the scan page on a stack of its own. A code it accepts is acted
// on (a person's profile, the team join flow) and a fresh page takes its place, so the pane is
// always ready for the next code.
DskPageBuilder dskScanBuilder(DskLiveHome *home, std::function<void(QWidget *from, FriendOpening opening)> openProfile);

} // namespace orvane
