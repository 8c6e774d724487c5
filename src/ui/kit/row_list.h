#pragma once

class QAbstractItemView;
class QColor;

namespace orvane {

// A list of painted rows: no frame, no selection, no sideways scrolling, smooth vertical
// scrolling, hover tracked for the delegate, on the page's background colour.
void setupRowList(QAbstractItemView *list, const QColor &background);

} // namespace orvane
