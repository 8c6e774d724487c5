#pragma once

#include <QString>

namespace orvane {

// One quoted #include line whose target lies in another top-level folder than its file.
struct FolderInclude {
    QString fromFolder;
    QString toFolder;
    QString file; // relative to the scanned root
    int line = 0; // 1-based
    QString text; // the line as written, trimmed

    bool operator==(const FolderInclude &) const = default;
};

} // namespace orvane
