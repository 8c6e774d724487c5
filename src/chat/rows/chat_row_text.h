#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPair>
#include <Qt>
#include <QSizeF>
#include <QString>
#include <memory>

class QTextLayout;

namespace orvane {

// A laid-out run of plain text. The text is never read as markup: "<b>x</b>" stays eight
// characters on screen.
struct ChatRowTextBlock
{
    std::shared_ptr<const QTextLayout> layout;
    // The widest line and the height of all lines.
    QSizeF size;
};

// Wraps `text` at `width` (at word boundaries, else anywhere) and keeps at most `maxLines`
// lines (0: all), the last one cut with an ellipsis.
ChatRowTextBlock chatRowText(const QString &text, const QFont &font, double width, int maxLines = 0);
// The same; with Qt::AlignRight the shorter lines end flush with the widest.
ChatRowTextBlock chatRowText(const QString &text, const QFont &font, double width, int maxLines, Qt::Alignment align);

// The same, all lines, with the [start, end) ranges drawn in `tint`.
ChatRowTextBlock chatRowTintedText(const QString &text, const QFont &font, double width,
                                   const QList<QPair<int, int>> &ranges, const QColor &tint);

} // namespace orvane
