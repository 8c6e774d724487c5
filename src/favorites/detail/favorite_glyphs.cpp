/*
 * Draws the small line symbols and wraps them as an icon, a plain widget and a hoverable button.
 * All three go through paintFavoriteGlyph, which holds the shapes as coordinates on one grid and
 * leaves the caller's painter as it found it. The widget and the button paint afresh in their own
 * colour on each paint event, while the icon is rendered once into pixmaps.
 */
#include "favorites/detail/favorite_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orvane {

FavoriteGlyph favoriteKindGlyph(const QString &favType)
{
    if (favType == QStringLiteral("link"))
        return FavoriteGlyph::link;
    if (favType == QStringLiteral("image"))
        return FavoriteGlyph::image;
    if (favType == QStringLiteral("file"))
        return FavoriteGlyph::file;
    return FavoriteGlyph::text;
}

void paintFavoriteGlyph(QPainter &painter, FavoriteGlyph glyph, const QRectF &box, const QColor &colour)
{
    // Paired with the restore at the end, so the scale, pen and brush set here don't reach
    // whatever the caller paints next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 24-unit grid, scaled into the box.
    painter.translate(box.topLeft());
    // The two axes scale separately, so a box that isn't square stretches the glyph. The pen
    // scales too: 1.8 units in a 40-pixel box come out 3 pixels wide.
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case FavoriteGlyph::text:
        painter.drawRoundedRect(QRectF(4, 3, 16, 18), 2, 2);
        // The last line stops at 13 instead of 16, like the short end of a paragraph.
        for (double y : {8.0, 12.0, 16.0})
            painter.drawLine(QPointF(8, y), QPointF(y == 16.0 ? 13 : 16, y));
        break;
    case FavoriteGlyph::link:
        // A radius of half the height makes each link a capsule. They span 2.5 to 13.5 and 10.5 to
        // 21.5, so they overlap by 3 units.
        painter.drawRoundedRect(QRectF(2.5, 8.5, 11, 7), 3.5, 3.5);
        painter.drawRoundedRect(QRectF(10.5, 8.5, 11, 7), 3.5, 3.5);
        break;
    case FavoriteGlyph::image: {
        painter.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
        painter.drawEllipse(QPointF(8.5, 9), 1.8, 1.8);
        QPainterPath hill;
        hill.moveTo(4, 18);
        hill.lineTo(10, 12);
        hill.lineTo(14, 16);
        hill.lineTo(16.5, 13.5);
        hill.lineTo(20, 17);
        painter.drawPath(hill);
        break;
    }
    case FavoriteGlyph::file: {
        QPainterPath page;
        page.moveTo(6, 3);
        page.lineTo(14, 3);
        page.lineTo(19, 8);
        page.lineTo(19, 21);
        page.lineTo(6, 21);
        page.closeSubpath();
        painter.drawPath(page);
        // The fold joins the two ends of the page's cut corner, (14, 3) and (19, 8).
        painter.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(14, 8), QPointF(19, 8)}));
        break;
    }
    case FavoriteGlyph::forward: {
        QPainterPath arrow;
        arrow.moveTo(4, 19);
        // The curve ends at (16, 10), one unit short of the arrowhead's tip at (17, 10).
        arrow.cubicTo(5, 12, 9, 10, 16, 10);
        painter.drawPath(arrow);
        painter.drawPolyline(QPolygonF({QPointF(12, 5), QPointF(17, 10), QPointF(12, 15)}));
        break;
    }
    case FavoriteGlyph::rename:
        painter.drawPolygon(QPolygonF({QPointF(15, 4), QPointF(20, 9), QPointF(9, 20), QPointF(4, 20), QPointF(4, 15)}));
        painter.drawLine(QPointF(13, 6), QPointF(18, 11));
        break;
    case FavoriteGlyph::tag:
        painter.drawPolygon(
            QPolygonF({QPointF(3, 4), QPointF(12, 4), QPointF(21, 13), QPointF(13, 21), QPointF(3, 12)}));
        painter.drawEllipse(QPointF(8, 9), 1.5, 1.5);
        break;
    case FavoriteGlyph::remove:
        painter.drawLine(QPointF(4, 6), QPointF(20, 6));
        painter.drawLine(QPointF(9, 6), QPointF(10, 3));
        painter.drawLine(QPointF(10, 3), QPointF(14, 3));
        painter.drawLine(QPointF(14, 3), QPointF(15, 6));
        painter.drawPolygon(QPolygonF({QPointF(6, 6), QPointF(7, 21), QPointF(17, 21), QPointF(18, 6)}));
        painter.drawLine(QPointF(10, 10), QPointF(10, 17));
        painter.drawLine(QPointF(14, 10), QPointF(14, 17));
        break;
    }
    painter.restore();
}

QIcon favoriteGlyphIcon(FavoriteGlyph glyph)
{
    QIcon icon;
    // Several sizes let QIcon pick a fitting pixmap on dense screens instead of enlarging the
    // smallest.
    for (const int side : {20, 40, 60}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintFavoriteGlyph(painter, glyph, QRectF(0, 0, side, side), Qt::black);
        // The painter must finish before the pixmap is handed over, as a pixmap shouldn't be
        // copied while it is being painted on.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

FavoriteGlyphIcon::FavoriteGlyphIcon(FavoriteGlyph glyph, QColor colour, int side, QWidget *parent)
    : QWidget(parent), glyph_(glyph), colour_(colour), side_(side)
{
    setFixedSize(side, side);
}

void FavoriteGlyphIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintFavoriteGlyph(painter, glyph_, QRectF(rect()), colour_);
}

FavoriteGlyphButton::FavoriteGlyphButton(FavoriteGlyph glyph, QColor colour, const QString &label,
                                         const QString &key, QWidget *parent)
    : QAbstractButton(parent), glyph_(glyph), colour_(colour)
{
    setObjectName(key);
    setToolTip(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a click doesn't take the focus from another widget.
    setFocusPolicy(Qt::TabFocus);
}

void FavoriteGlyphButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The halo goes down first so that the glyph lies on top of it, and a disabled button shows
    // none.
    if (hovered_ && isEnabled()) {
        QColor halo = colour_;
        halo.setAlphaF(0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
    const double side = 22;
    // The glyph keeps its 22 pixels whatever the button's size: at 40 pixels wide it starts at (40
    // - 22) / 2 = 9.
    paintFavoriteGlyph(painter, glyph_, QRectF((width() - side) / 2, (height() - side) / 2, side, side), colour_);
}

void FavoriteGlyphButton::enterEvent(QEnterEvent *)
{
    hovered_ = true;
    update();
}

void FavoriteGlyphButton::leaveEvent(QEvent *)
{
    hovered_ = false;
    update();
}

} // namespace orvane
