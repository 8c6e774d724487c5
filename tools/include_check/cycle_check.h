#pragma once

#include "include_check/allowed_cycles.h"
#include "include_check/folder_include.h"

#include <QStringList>
#include <vector>

namespace orvane {

// Every failure of the one-way rule, each a message naming the include lines that make it.
// While an allowed pair's folders include each other, their includes may close cycles among the
// folders that allowed pairs tie together; any other cycle fails (one that uses no allowed
// include, or one that leaves those folders), and so does an allowed pair whose folders no
// longer include each other (its line is to be removed).
QStringList checkIncludeCycles(const std::vector<FolderInclude> &includes, const std::vector<FolderPair> &allowed);

} // namespace orvane
