/*
 * Paints two small marks with QPainter, so neither needs an image file: a plus returned as an
 * icon, and a bin that a button draws on each paint.
 */
#include "teams/admin/team_admin_marks.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orvane {

QIcon teamAdminPlusIcon(const QColor &colour)
{
    constexpr int kSide = 40; // drawn large, shown at 20
    QPixmap picture(kSide, kSide);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(colour, 4, Qt::SolidLine, Qt::RoundCap));
    // Each stroke runs from 8 to 32; the round caps of the 4 wide pen add 2 at both ends, which
    // leaves a margin of 6.
    painter.drawLine(QPointF(kSide / 2.0, 8), QPointF(kSide / 2.0, kSide - 8));
    painter.drawLine(QPointF(8, kSide / 2.0), QPointF(kSide - 8, kSide / 2.0));
    return QIcon(picture);
}

TeamAdminDeleteButton::TeamAdminDeleteButton(const QColor &colour, const QColor &disabled, QWidget *parent)
    : QAbstractButton(parent), colour_(colour), disabled_(disabled)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void TeamAdminDeleteButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Qt repaints a widget when its enabled state changes, so choosing the colour here is enough.
    const QColor ink = isEnabled() ? colour_ : disabled_;
    painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // Offsets count from the centre, so the bin stays centred and keeps its size whatever
    // rectangle the layout gives.
    const QPointF c = QRectF(rect()).center();
    // Lid with its handle, then the can with two ribs.
    painter.drawLine(QPointF(c.x() - 7, c.y() - 5), QPointF(c.x() + 7, c.y() - 5));
    painter.drawLine(QPointF(c.x() - 2.5, c.y() - 7.5), QPointF(c.x() + 2.5, c.y() - 7.5));
    // The can narrows from 11 wide at the lid to 9 at the bottom and stays open on top, where the
    // lid line closes it.
    QPainterPath can;
    can.moveTo(c.x() - 5.5, c.y() - 5);
    can.lineTo(c.x() - 4.5, c.y() + 7.5);
    can.lineTo(c.x() + 4.5, c.y() + 7.5);
    can.lineTo(c.x() + 5.5, c.y() - 5);
    painter.drawPath(can);
    painter.drawLine(QPointF(c.x() - 1.5, c.y() - 1.5), QPointF(c.x() - 1.5, c.y() + 4.5));
    painter.drawLine(QPointF(c.x() + 1.5, c.y() - 1.5), QPointF(c.x() + 1.5, c.y() + 4.5));
}

} // namespace orvane
