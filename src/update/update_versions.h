#pragma once

#include "lumet/update_urgency.h"

#include <QString>
#include <QtGlobal>

namespace orvane {

// The application's total forms of the version policy: a text that is no version is simply
// not an update.
UpdateUrgency updateUrgencyFor(const QString &text);
bool isRemoteNewer(const QString &text);
// Both parse and have the same major, minor and patch.
bool sameCoreVersion(const QString &a, const QString &b);

// The byte label of the update screens: "512 B", "1.5 KB", "20.0 MB"; GB is the largest unit
// and a negative count reads "0 B".
QString formatByteSize(qint64 bytes);

} // namespace orvane
