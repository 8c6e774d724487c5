/*
 * Lays out plain text for chat rows and returns the finished layout with its measured size. The
 * two public functions clamp the width, turn line feeds into line separators and hand a
 * QTextLayout to chatRowLayOut(), which places the lines and reports where text was left over.
 * chatRowText() may run that step again, to cut the last line with an ellipsis or to align right;
 * chatRowTintedText() sets colour ranges first and keeps all lines.
 */
#include "chat/rows/chat_row_text.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

// Lays the lines out; returns the offset of the first character that did not fit, or -1.
int chatRowLayOut(QTextLayout &layout, double width, int maxLines, QSizeF &size,
                  Qt::Alignment align = Qt::AlignLeft)
{
    QTextOption option;
    option.setAlignment(align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    double y = 0;
    double widest = 0;
    int lines = 0;
    int rest = -1;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // One line beyond the limit is created just to learn where the leftover text starts; it
        // adds nothing to the size.
        if (maxLines > 0 && lines == maxLines) {
            rest = line.textStart();
            break;
        }
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
        ++lines;
    }
    layout.endLayout();
    // Rounded up to whole pixels, so the reported box is not narrower or lower than the text.
    size = QSizeF(std::ceil(widest), std::ceil(y));
    return rest;
}

} // namespace

ChatRowTextBlock chatRowText(const QString &text, const QFont &font, double width, int maxLines)
{
    return chatRowText(text, font, width, maxLines, Qt::AlignLeft);
}

ChatRowTextBlock chatRowText(const QString &text, const QFont &font, double width, int maxLines, Qt::Alignment align)
{
    // A zero or negative width becomes 1, which still gives the line breaker something to work
    // with.
    width = std::max(1.0, width);
    QString shown = text;
    // Line feeds break lines in a plain text layout only as line separators.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    auto layout = std::make_shared<QTextLayout>(shown, font);
    QSizeF size;
    const int rest = chatRowLayOut(*layout, width, maxLines, size);
    if (rest >= 0 && maxLines > 0) {
        // Too long: the last kept line takes the rest, cut with an ellipsis.
        const QTextLine last = layout->lineAt(maxLines - 1);
        const QFontMetricsF metrics(font);
        // The tail runs from the start of the last kept line to the end of the text. Its line
        // separators become spaces so that it can be cut as a single line.
        QString tail = shown.mid(last.textStart());
        tail.replace(QChar::LineSeparator, QLatin1Char(' '));
        shown = shown.left(last.textStart()) + metrics.elidedText(tail, Qt::ElideRight, width);
        layout = std::make_shared<QTextLayout>(shown, font);
        // The text before the tail is unchanged; the second pass lays out the shortened string and
        // measures it anew.
        chatRowLayOut(*layout, width, maxLines, size);
    }
    if (align & Qt::AlignRight) {
        // Lines end flush with the widest one; every line fits that width, so they break
        // where they did.
        const double widest = std::max(1.0, size.width());
        chatRowLayOut(*layout, widest, maxLines, size, Qt::AlignRight);
        // The block keeps the width the lines were aligned in, whatever the last pass measured.
        size.setWidth(widest);
    }
    return ChatRowTextBlock{std::move(layout), size};
}

ChatRowTextBlock chatRowTintedText(const QString &text, const QFont &font, double width,
                                   const QList<QPair<int, int>> &ranges, const QColor &tint)
{
    width = std::max(1.0, width);
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    auto layout = std::make_shared<QTextLayout>(shown, font);
    QList<QTextLayout::FormatRange> formats;
    for (const auto &[start, end] : ranges) {
        // Ranges that are empty, reversed or reach past the text are skipped. The line feed
        // replacement swaps one character for one, so the caller's offsets still hold: [2, 5)
        // becomes start 2, length 3.
        if (start < 0 || end <= start || end > shown.size())
            continue;
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = end - start;
        range.format.setForeground(tint);
        formats.append(range);
    }
    // Formats are set before the lines are laid out, so the one pass below takes them in.
    layout->setFormats(formats);
    QSizeF size;
    chatRowLayOut(*layout, width, 0, size);
    return ChatRowTextBlock{std::move(layout), size};
}

} // namespace orvane
