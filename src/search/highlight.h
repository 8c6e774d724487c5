#pragma once

#include "search/search_records.h"

#include <QList>
#include <QString>

namespace orvane {

// The text cut into plain and highlighted pieces at every occurrence of the trimmed query,
// matched without regard to letter case; the pieces keep the text's own letters and together
// are the whole text. An empty text gives none, a blank query one plain piece.
QList<HighlightSlice> highlightSlices(const QString &text, const QString &query);

} // namespace orvane
