/*
 * Trims and lower-cases the query and each text, then tries containment and an ordered scan,
 * stopping at the first text that matches.
 */
#include "desktop/controls/dsk_fuzzy_hit.h"

namespace orvane {

namespace {

// Compared unit by unit (UTF-16), as typed.
bool fuzzyIsSubsequence(const QString &needle, const QString &haystack)
{
    qsizetype matched = 0;
    for (const QChar unit : haystack) {
        // Taking the earliest match is enough: "ace" in "abcde" counts 1, 2, 3. The size check
        // keeps at() within the needle.
        if (matched < needle.size() && unit == needle.at(matched))
            ++matched;
    }
    return matched == needle.size();
}

} // namespace

bool dskFuzzyHit(const QString &query, const QStringList &texts)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return false;
    for (const QString &text : texts) {
        const QString t = text.trimmed().toLower();
        if (t.isEmpty())
            continue;
        if (t.contains(q) || fuzzyIsSubsequence(q, t))
            return true;
    }
    return false;
}

} // namespace orvane
