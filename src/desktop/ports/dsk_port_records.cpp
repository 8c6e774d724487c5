/*
 * Raises window frames to a minimum size and names resize edges for the log.
 */
#include "desktop/ports/dsk_port_records.h"

#include <algorithm>

namespace orvane {

DskWindowFrame DskWindowFrame::clampedToMinimum() const
{
    return {x, y, std::max(width, kMinWidth), std::max(height, kMinHeight)};
}

QString dskResizeEdgeName(DskResizeEdge edge)
{
    // The order must match the enum: bottomLeft is 5, ahead of topRight at 6.
    static const char *const names[] = {"top",        "left",     "right",       "bottom",
                                        "topLeft",    "bottomLeft", "topRight", "bottomRight"};
    return QLatin1String(names[static_cast<int>(edge)]);
}

} // namespace orvane
