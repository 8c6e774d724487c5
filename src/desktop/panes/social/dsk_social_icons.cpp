/*
 * Draws line icons from fixed coordinates in a 24 by 24 square. The two public functions each open
 * a canvas that saves the painter, maps that square onto the caller's box and sets the pen; the
 * helpers then draw in design units, and the canvas restores the painter when it goes out of
 * scope.
 */
#include "desktop/panes/social/dsk_social_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cmath>

namespace orvane {
namespace {

// Draws in a 24 by 24 design square mapped onto the box.
class DskIconCanvas
{
public:
    DskIconCanvas(QPainter &painter, const QRectF &box, const QColor &colour) : painter_(painter)
    {
        painter_.save();
        painter_.setRenderHint(QPainter::Antialiasing);
        painter_.translate(box.topLeft());
        // The pen is scaled along with the shapes: in a box 20 wide the 1.8 stroke comes out 1.5
        // wide. A box that is not square stretches both.
        painter_.scale(box.width() / 24, box.height() / 24);
        QPen pen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter_.setPen(pen);
        painter_.setBrush(Qt::NoBrush);
    }
    ~DskIconCanvas() { painter_.restore(); }
    // A copy would restore the painter a second time, without a matching save.
    DskIconCanvas(const DskIconCanvas &) = delete;
    DskIconCanvas &operator=(const DskIconCanvas &) = delete;

    QPainter &operator*() { return painter_; }

private:
    QPainter &painter_;
};

void paintDskTeamsIcon(QPainter &p)
{
    p.drawEllipse(QPointF(9, 8), 3.5, 3.5);
    QPainterPath front;
    front.moveTo(2.5, 20);
    front.cubicTo(2.5, 13.5, 15.5, 13.5, 15.5, 20);
    p.drawPath(front);
    QPainterPath back;
    back.moveTo(15, 4.8);
    back.cubicTo(19, 5.2, 19, 10.8, 15, 11.2);
    // A second moveTo starts a separate stroke, so no line joins the two curves.
    back.moveTo(18, 14.2);
    back.cubicTo(20.4, 15.2, 21.5, 17.2, 21.5, 20);
    p.drawPath(back);
}

void paintDskMomentsIcon(QPainter &p)
{
    const QPointF centre(12, 12);
    p.drawEllipse(centre, 9, 9);
    // Six shutter blades from an inner hexagon to the rim.
    for (int i = 0; i < 6; ++i) {
        // The outer end is turned 75 degrees past the inner one, which slants the blades. For i =
        // 0 the line runs from (15.5, 12) to about (14.3, 20.7); y grows downwards.
        const double a = qDegreesToRadians(60.0 * i);
        const double b = qDegreesToRadians(60.0 * i + 75);
        p.drawLine(centre + QPointF(3.5 * std::cos(a), 3.5 * std::sin(a)),
                   centre + QPointF(9 * std::cos(b), 9 * std::sin(b)));
    }
}

void paintDskNewsIcon(QPainter &p)
{
    QPainterPath bell;
    bell.moveTo(5, 17);
    bell.lineTo(19, 17);
    bell.cubicTo(17.5, 15.5, 17.5, 14, 17.5, 11);
    bell.cubicTo(17.5, 7.5, 15, 5, 12, 5);
    bell.cubicTo(9, 5, 6.5, 7.5, 6.5, 11);
    bell.cubicTo(6.5, 14, 6.5, 15.5, 5, 17);
    p.drawPath(bell);
    p.drawLine(QPointF(12, 3), QPointF(12, 5));
    // Arc angles are in sixteenths of a degree: from the left end, half a turn counter-clockwise
    // gives the lower half of the ellipse.
    p.drawArc(QRectF(9.5, 17.5, 5, 4), 180 * 16, 180 * 16);
}

void paintDskNoticesIcon(QPainter &p)
{
    QPainterPath horn;
    horn.moveTo(4, 9.5);
    horn.lineTo(9, 9.5);
    horn.lineTo(17, 5);
    horn.lineTo(17, 19);
    horn.lineTo(9, 14.5);
    horn.lineTo(4, 14.5);
    horn.closeSubpath();
    p.drawPath(horn);
    p.drawLine(QPointF(7, 14.5), QPointF(8.5, 20));
    p.drawLine(QPointF(20, 10), QPointF(20, 14));
}

void paintDskScanIcon(QPainter &p)
{
    const double lo = 3.5;
    const double hi = 20.5;
    const double arm = 5;
    for (const QPointF &corner : {QPointF(lo, lo), QPointF(hi, lo), QPointF(lo, hi), QPointF(hi, hi)}) {
        // Both arms point inwards: the corner (20.5, 3.5) gets dx = -5 and dy = 5, so its lines
        // end at (15.5, 3.5) and (20.5, 8.5).
        const double dx = corner.x() < 12 ? arm : -arm;
        const double dy = corner.y() < 12 ? arm : -arm;
        p.drawLine(corner, corner + QPointF(dx, 0));
        p.drawLine(corner, corner + QPointF(0, dy));
    }
    p.drawLine(QPointF(6.5, 12), QPointF(17.5, 12));
}

} // namespace

void paintDskSocialIcon(QPainter &painter, const QString &id, const QRectF &box, const QColor &colour)
{
    DskIconCanvas canvas(painter, box, colour);
    QPainter &p = *canvas;
    if (id == QStringLiteral("teams"))
        paintDskTeamsIcon(p);
    else if (id == QStringLiteral("moments"))
        paintDskMomentsIcon(p);
    else if (id == QStringLiteral("news"))
        paintDskNewsIcon(p);
    else if (id == QStringLiteral("notices"))
        paintDskNoticesIcon(p);
    else if (id == QStringLiteral("scan"))
        paintDskScanIcon(p);
    else {
        p.setBrush(colour);
        p.drawEllipse(QPointF(12, 12), 3, 3);
    }
}

void paintDskSocialChevron(QPainter &painter, const QRectF &box, const QColor &colour)
{
    DskIconCanvas canvas(painter, box, colour);
    QPainter &p = *canvas;
    p.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(15, 12), QPointF(9, 18)}));
}

} // namespace orvane
