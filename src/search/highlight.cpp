#include "search/highlight.h"

#include <QChar>
#include <vector>

namespace orvane {
namespace {

// The lower-cased text with, for each of its code units, the span of the original text it
// came from. Lower-casing one character may give more or fewer code units than it had, so
// positions found in the lower-cased copy are read back through these spans.
struct FoldedText
{
    QString folded;
    std::vector<qsizetype> from; // per folded unit: start of its original character
    std::vector<qsizetype> to;   // per folded unit: end of its original character
};

FoldedText foldForHighlight(const QString &text)
{
    FoldedText out;
    out.folded.reserve(text.size());
    out.from.reserve(text.size());
    out.to.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype width = 1;
        if (text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
            width = 2;
        const QString lowered = text.mid(at, width).toLower();
        out.folded += lowered;
        for (qsizetype i = 0; i < lowered.size(); ++i) {
            out.from.push_back(at);
            out.to.push_back(at + width);
        }
        at += width;
    }
    return out;
}

} // namespace

QList<HighlightSlice> highlightSlices(const QString &text, const QString &query)
{
    QList<HighlightSlice> slices;
    if (text.isEmpty())
        return slices;
    const QString needle = searchNeedle(query);
    if (needle.isEmpty()) {
        slices.append({text, false});
        return slices;
    }
    const FoldedText fold = foldForHighlight(text);
    const qsizetype foldedSize = fold.folded.size();
    qsizetype textEnd = 0;   // where the last slice ended in the text
    qsizetype searchAt = 0;  // where the next search starts in the folded copy
    while (searchAt < foldedSize) {
        const qsizetype found = fold.folded.indexOf(needle, searchAt);
        if (found < 0)
            break;
        // A find that starts or ends inside a character's fold takes that whole character.
        const qsizetype start = fold.from[std::size_t(found)];
        const qsizetype end = fold.to[std::size_t(found + needle.size() - 1)];
        if (start < textEnd) {
            // Only when the previous find took this character whole already.
            searchAt = found + 1;
            continue;
        }
        if (start > textEnd)
            slices.append({text.mid(textEnd, start - textEnd), false});
        slices.append({text.mid(start, end - start), true});
        textEnd = end;
        searchAt = found + needle.size();
    }
    if (textEnd < text.size())
        slices.append({text.mid(textEnd), false});
    return slices;
}

} // namespace orvane
