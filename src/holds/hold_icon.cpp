/*
 * Paints one of three marks as vector shapes, scaled from a fixed grid to the widget's size, so no
 * icon font has to be loaded. The glyph code only selects the figure; an unknown code paints
 * nothing.
 */
#include "holds/hold_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace orvane {

HoldIcon::HoldIcon(char16_t glyph, int size, QColor colour, QWidget *parent)
    : QWidget(parent), glyph_(glyph), size_(size), colour_(colour)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void HoldIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Drawn on a 24-unit grid, like the font's glyphs.
    const double unit = size_ / 24.0;
    painter.scale(unit, unit);
    // The two steps map x to 24 - x, so the arrow's tip moves from 20 to 4.
    if (glyph_ == HoldGlyph::kLeave && layoutDirection() == Qt::RightToLeft) {
        painter.translate(24, 0);
        painter.scale(-1, 1);
    }
    // The width is in grid units because the painter is already scaled: at size 40 it becomes
    // about 3.3 pixels.
    QPen pen(colour_, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (glyph_) {
    case HoldGlyph::kBan:
        painter.drawEllipse(QRectF(3, 3, 18, 18));
        // The circle's diagonal points lie near 5.64 and 18.36, so these ends stop within its
        // 2-unit stroke.
        painter.drawLine(QPointF(5.8, 5.8), QPointF(18.2, 18.2));
        break;
    case HoldGlyph::kLock: {
        // Qt counts arc angles in sixteenths of a degree, so this is the upper half of the
        // ellipse. It ends at y 8, where the two legs start down to the body at 11.
        painter.drawArc(QRectF(7.5, 3, 9, 10), 0, 180 * 16);
        painter.drawLine(QPointF(7.5, 8), QPointF(7.5, 11));
        painter.drawLine(QPointF(16.5, 8), QPointF(16.5, 11));
        painter.drawRoundedRect(QRectF(4.5, 11, 15, 10), 2, 2);
        // The keyhole is filled without an outline; the 2-unit pen would swell its small shapes.
        painter.setBrush(colour_);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(12, 15.5), 1.6, 1.6);
        painter.drawRect(QRectF(11.3, 15.5, 1.4, 3));
        break;
    }
    case HoldGlyph::kLeave: {
        QPainterPath door;
        door.moveTo(10, 4);
        door.lineTo(5, 4);
        door.quadTo(4, 4, 4, 5);
        door.lineTo(4, 19);
        door.quadTo(4, 20, 5, 20);
        door.lineTo(10, 20);
        painter.drawPath(door);
        painter.drawLine(QPointF(10, 12), QPointF(20, 12));
        painter.drawLine(QPointF(16, 8), QPointF(20, 12));
        painter.drawLine(QPointF(16, 16), QPointF(20, 12));
        break;
    }
    default:
        break;
    }
}

} // namespace orvane
