/*
 * Turns the allow list's text into unique, ordered folder pairs, collecting a message for each
 * malformed line instead of stopping at the first.
 */
#include "include_check/allowed_cycles.h"

#include <algorithm>
#include <utility>

namespace orvane {

AllowedCycles parseAllowedCycles(const QString &text)
{
    AllowedCycles allowed;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        const qsizetype hash = line.indexOf(u'#');
        if (hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const QStringList sides = line.split(QStringLiteral("<->"));
        // value() yields an empty string when the separator is missing, so such a line reaches the
        // check below and is reported.
        QString a = sides.value(0).trimmed();
        QString b = sides.value(1).trimmed();
        const auto isFolder = [](const QString &name) {
            return !name.isEmpty() && !name.contains(u' ') && !name.contains(u'/');
        };
        if (sides.size() != 2 || !isFolder(a) || !isFolder(b) || a == b) {
            allowed.errors.append(QStringLiteral("line %1: expected \"folder <-> folder\", got \"%2\"")
                                      .arg(i + 1)
                                      .arg(lines[i].trimmed()));
            continue;
        }
        // Ordering the sides makes "ui <-> core" and "core <-> ui" the same pair, so the duplicate
        // search catches both spellings.
        if (b < a)
            std::swap(a, b);
        FolderPair pair{a, b};
        if (std::find(allowed.pairs.begin(), allowed.pairs.end(), pair) == allowed.pairs.end())
            allowed.pairs.push_back(pair);
    }
    return allowed;
}

} // namespace orvane
