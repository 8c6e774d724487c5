#pragma once

#include <QString>

namespace orvane {

// The last part of a file name or path (after "/" or "\\").
QString chatLaneFileNamePart(const QString &name);
// The lower-cased extension of that part; empty without one (or for a name that is only one).
QString chatLaneExtensionOf(const QString &name);

} // namespace orvane
