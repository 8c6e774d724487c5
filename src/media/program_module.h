#pragma once

#include <QString>

namespace orvane::media {

// One entry of a library the program loads on first use (liborvane_*.so): from the program's
// own ../lib folder, or, for a program inside the build tree, the build's copy at `builtPath`.
// The library stays loaded for the life of the process. Null when it cannot be loaded or lacks
// the entry (the reason goes to the debug log).
void *programModuleEntry(const QString &fileName, const QString &builtPath, const char *entryName);

} // namespace orvane::media
