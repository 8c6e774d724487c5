#pragma once

#include "include_check/folder_include.h"

#include <QString>
#include <vector>

namespace orvane {

// Reads every source-like file under root (sources, headers and the templates configure_file
// turns into sources) and returns its quoted includes that cross from one top-level folder to
// another. Includes resolve against root, as the libraries' include path does; a bare name or a
// ./.. path resolves against the including file's folder. System includes (<...>) and targets
// outside any top-level folder of root (generated headers of the build) do not count.
std::vector<FolderInclude> scanFolderIncludes(const QString &root);

} // namespace orvane
