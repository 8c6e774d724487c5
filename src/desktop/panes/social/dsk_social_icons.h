#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace orvane {

// The social entries' own line icons, drawn to fill the square box; an unknown id draws a dot.
void paintDskSocialIcon(QPainter &painter, const QString &id, const QRectF &box, const QColor &colour);

// The rail row's chevron, pointing right.
void paintDskSocialChevron(QPainter &painter, const QRectF &box, const QColor &colour);

} // namespace orvane
