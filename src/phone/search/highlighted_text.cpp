/*
 * Cuts a list of text runs to a line limit and paints them, the matches in their own colours.
 * Measuring and painting wrap by the same rule, inside words too where a word is wider than the
 * line. The widget keeps its runs whole and works out the cut at each paint from its current font
 * and width, so a resize or a new font leaves no stale cut behind.
 */
#include "phone/search/highlighted_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace orvane {

namespace {

QString joined(const QList<HighlightSlice> &slices)
{
    QString text;
    for (const HighlightSlice &slice : slices)
        text += slice.text;
    return text;
}

// Lays the text out in lines of `width`; answers how many lines it took and where the line at
// `maxLines` (counting from 1) starts, or -1 when it all fits.
struct Laid
{
    int lines = 0;
    int lastStart = -1;
};

Laid lay(const QString &text, const QFont &font, int width, int maxLines)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    Laid laid;
    int lastStart = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1, width));
        ++laid.lines;
        if (laid.lines == maxLines)
            lastStart = line.textStart();
    }
    layout.endLayout();
    if (laid.lines > maxLines)
        laid.lastStart = lastStart;
    laid.lines = std::min(laid.lines, maxLines);
    return laid;
}

} // namespace

QList<HighlightSlice> fitHighlightSlices(const QList<HighlightSlice> &slices, const QFont &font, int width,
                                         int maxLines)
{
    const QString text = joined(slices);
    const Laid laid = lay(text, font, width, maxLines);
    if (laid.lastStart < 0)
        return slices;
    // The last line takes what is left, cut with an ellipsis at its end.
    const QString rest = QFontMetrics(font).elidedText(text.mid(laid.lastStart), Qt::ElideRight, std::max(1, width));
    // An offset into the joined text, the ellipsis not counted. If the last line starts at 20 and
    // is cut to 7 characters plus the ellipsis, keep is 20 + 8 - 1 = 27; runs of 15 and 30
    // characters then give 15 and 12.
    const qsizetype keep = laid.lastStart + rest.size() - (rest.endsWith(QChar(0x2026)) ? 1 : 0);
    QList<HighlightSlice> fitted;
    qsizetype at = 0;
    for (const HighlightSlice &slice : slices) {
        if (at >= keep)
            break;
        const qsizetype take = std::min<qsizetype>(slice.text.size(), keep - at);
        fitted.append({slice.text.left(take), slice.highlighted});
        at += slice.text.size();
    }
    // The ellipsis is a plain run of its own, so a cut inside a match does not tint it.
    if (rest.endsWith(QChar(0x2026)))
        fitted.append({QString(QChar(0x2026)), false});
    return fitted;
}

// A line limit below 1 is raised to 1, so there is a line to measure and draw.
HighlightedText::HighlightedText(QList<HighlightSlice> slices, HighlightInks inks, int maxLines, QWidget *parent)
    : QWidget(parent), slices_(std::move(slices)), inks_(inks), maxLines_(std::max(1, maxLines))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(text());
}

QString HighlightedText::text() const { return joined(slices_); }

int HighlightedText::heightForWidth(int width) const
{
    const int lines = std::max(1, lay(text(), font(), width, maxLines_).lines);
    return lines * QFontMetrics(font()).lineSpacing();
}

// 200 pixels is only a nominal width; a layout asks heightForWidth() for the width it really
// assigns.
QSize HighlightedText::sizeHint() const { return {200, heightForWidth(200)}; }

QSize HighlightedText::minimumSizeHint() const { return {40, QFontMetrics(font()).lineSpacing()}; }

void HighlightedText::paintEvent(QPaintEvent *)
{
    const QList<HighlightSlice> shown = fitHighlightSlices(slices_, font(), width(), maxLines_);
    const QString text = joined(shown);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<QTextLayout::FormatRange> formats;
    int at = 0;
    for (const HighlightSlice &slice : shown) {
        // Offsets count in the fitted text, not in slices_, because the fitted text is what the
        // layout holds.
        QTextLayout::FormatRange range;
        range.start = at;
        range.length = int(slice.text.size());
        range.format.setForeground(slice.highlighted ? inks_.highlightText : inks_.plain);
        if (slice.highlighted)
            range.format.setBackground(inks_.highlightBackground);
        formats.append(range);
        at += range.length;
    }
    layout.setFormats(formats);
    layout.beginLayout();
    qreal y = 0;
    int lines = 0;
    while (lines < maxLines_) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1, width()));
        line.setPosition({0, y});
        y += line.height();
        ++lines;
    }
    layout.endLayout();
    QPainter painter(this);
    layout.draw(&painter, {0, 0});
}

} // namespace orvane
