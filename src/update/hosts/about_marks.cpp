/*
 * Paints the two round-hover icon buttons of the page in one colour. The constructor fixes the
 * size and the mark, and paintEvent() draws the hover veil first so that the strokes lie on top of
 * it.
 */
#include "update/hosts/about_marks.h"

#include <QPainter>
#include <QPainterPath>

namespace orvane {

AboutMarkButton::AboutMarkButton(Mark mark, QColor colour, QWidget *parent)
    : QAbstractButton(parent), mark_(mark), colour_(colour)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setFixedSize(kSide, kSide);
}

void AboutMarkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pressing doubles the veil's opacity, 0.08 to 0.16. WA_Hover, set in the constructor, is what
    // gets the button repainted as the pointer enters and leaves.
    if (isDown() || underMouse()) {
        QColor veil = colour_;
        veil.setAlphaF(isDown() ? 0.16f : 0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(veil);
        painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
    const QPointF c = QRectF(rect()).center();
    QPen pen(colour_, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (mark_ == Mark::Back) {
        const bool mirrored = layoutDirection() == Qt::RightToLeft;
        const double dx = mirrored ? -1 : 1;
        QPainterPath chevron;
        // In the 40 pixel square the centre is (20, 20), so the stroke runs (24, 12), (16, 20),
        // (24, 28) and points left. Right to left flips only x.
        chevron.moveTo(c + QPointF(4 * dx, -8));
        chevron.lineTo(c + QPointF(-4 * dx, 0));
        chevron.lineTo(c + QPointF(4 * dx, 8));
        painter.drawPath(chevron);
        return;
    }
    // A bag: its body, the handle above it and a small tag of the store on it.
    const QRectF body(c.x() - 8, c.y() - 4, 16, 13);
    painter.drawRoundedRect(body, 2.5, 2.5);
    QPainterPath handle;
    handle.moveTo(c.x() - 4, body.top());
    // Both control points lie 7 above the body's top, so the curve peaks at three quarters of
    // that, 5.25 above it.
    handle.cubicTo(c.x() - 4, c.y() - 11, c.x() + 4, c.y() - 11, c.x() + 4, body.top());
    painter.drawPath(handle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_);
    painter.drawEllipse(QPointF(c.x(), c.y() + 2.5), 2, 2);
}

} // namespace orvane
