#pragma once

#include "desktop/ports/dsk_ports.h"

class QWidget;

namespace orvane {

class HoldScaffold;

// A ban, lock or kick page fills the main window in place of the sign-in window or the shell,
// which drew the caption of the frameless window: without one the window could neither be
// moved, resized nor closed. This puts the main window's caption (its drag area and window
// buttons) above the page's content and resize edges around it, all acting on the window
// port; the close button remembers the frame and hides the window to the tray.
void dskFitHoldCaption(HoldScaffold &page, const DskPorts &ports);

// The same with the engine's live ports, only while `window` (the main window the page is
// shown in) is frameless, on the desktop host, and the ports act on that window. Elsewhere the
// window keeps its system frame and the page stays as it is. True when the caption was added.
bool dskFitHoldCaptionFor(HoldScaffold &page, const QWidget &window, DskPortHold &hold = dskLivePortHold());

} // namespace orvane
