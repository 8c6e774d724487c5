/*
 * Works out the elided text afresh from the font and the contents width on each paint or query, so
 * a resize leaves no stored text to renew.
 */
#include "desktop/controls/dsk_elided_label.h"

#include <QFontMetrics>
#include <QPainter>

namespace orvane {

DskElidedLabel::DskElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setMinimumWidth(0);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString DskElidedLabel::shownText() const
{
    return QFontMetrics(font()).elidedText(text(), Qt::ElideRight, std::max(contentsRect().width(), 0));
}

QSize DskElidedLabel::minimumSizeHint() const
{
    // A zero width lets a layout shrink the label below its text, while the height still comes
    // from QLabel.
    return {0, QLabel::minimumSizeHint().height()};
}

void DskElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

} // namespace orvane
