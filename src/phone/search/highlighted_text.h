#pragma once

#include "search/search_records.h"

#include <QColor>
#include <QList>
#include <QWidget>

namespace orvane {

// Colours of a highlighted text: the matches on a tinted background, the rest in a quieter ink.
struct HighlightInks
{
    QColor plain;
    QColor highlightText;
    QColor highlightBackground;
};

// The text a slice list shows, cut to `maxLines` lines of `width` at `font` with an ellipsis;
// the slices keep their own kind up to the cut.
QList<HighlightSlice> fitHighlightSlices(const QList<HighlightSlice> &slices, const QFont &font, int width,
                                         int maxLines);

// Text cut into plain and highlighted runs. The runs come from outside (messages, names): they
// are laid out as plain text with formats, never read as markup.
class HighlightedText final : public QWidget
{
public:
    HighlightedText(QList<HighlightSlice> slices, HighlightInks inks, int maxLines, QWidget *parent = nullptr);

    QString text() const;
    const QList<HighlightSlice> &slices() const { return slices_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<HighlightSlice> slices_;
    HighlightInks inks_;
    int maxLines_;
};

} // namespace orvane
