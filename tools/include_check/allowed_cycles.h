#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace orvane {

// Two top-level folders that may still include each other; a < b.
struct FolderPair {
    QString a;
    QString b;

    bool operator==(const FolderPair &) const = default;
};

struct AllowedCycles {
    std::vector<FolderPair> pairs;
    QStringList errors; // lines that name no pair
};

// One pair a line, "a <-> b"; "#" starts a comment.
AllowedCycles parseAllowedCycles(const QString &text);

} // namespace orvane
