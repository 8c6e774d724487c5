#pragma once

#include "desktop/ports/dsk_port_records.h"

#include <QList>
#include <QRectF>

namespace orvane {

// A saved frame placed so that its caption can be reached: a frameless window whose top
// strip lies off every screen (a monitor unplugged since, a lower resolution) could never be
// dragged back. A frame whose top strip shows enough of itself on some screen stays as it is;
// otherwise it moves, keeping its size, into the nearest screen (aligned to that screen's top
// left corner where it is larger). Without screens the frame stays as it is.
DskWindowFrame dskFitFrameToScreens(const DskWindowFrame &frame, const QList<QRectF> &screens);

} // namespace orvane
