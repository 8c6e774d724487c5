/*
 * Turns each window-button glyph into vector paths around a centre point and paints them.
 * captionGlyphParts settles the shapes and the ink each one takes, and paintCaptionGlyph draws
 * those parts in list order with the colours it is given. DskCaptionMark keeps a glyph and two
 * colours, schedules a repaint when either changes, and paints through the same function.
 */
#include "desktop/caption/caption_glyph.h"

#include <QPainter>
#include <QPen>

namespace orvane {

namespace {

QPainterPath glyphRectPath(const QRectF &rect, double radius = 0)
{
    QPainterPath path;
    if (radius > 0)
        path.addRoundedRect(rect, radius, radius);
    else
        path.addRect(rect);
    return path;
}

QRectF glyphCentred(QPointF centre, double width, double height)
{
    return {centre.x() - width / 2, centre.y() - height / 2, width, height};
}

} // namespace

QString captionGlyphText(CaptionGlyph glyph)
{
    // Indexed by the enum's value, so the order must match CaptionGlyph: restore is 2 and gives
    // "CaptionGlyph.restore". A new enumerator needs a name here, or the index runs past the end.
    static const char *const names[] = {"minimize", "maximize", "restore", "close"};
    return QStringLiteral("CaptionGlyph.") + QLatin1String(names[int(glyph)]);
}

QList<CaptionGlyphPart> captionGlyphParts(CaptionGlyph glyph, QPointF centre)
{
    using Ink = CaptionGlyphPart::Ink;
    switch (glyph) {
    case CaptionGlyph::minimize:
        // The bar is a filled rectangle 12 wide, so its thickness is the rectangle's height and no
        // pen adds to it.
        return {{Ink::solid, glyphRectPath(glyphCentred(centre, 12, kCaptionGlyphLine))}};
    case CaptionGlyph::maximize:
        return {{Ink::outline, glyphRectPath(glyphCentred(centre, 11, 11), 1)}};
    case CaptionGlyph::restore: {
        // Two 8 px squares in a 12 px area; the front one (bottom left) is drawn last over the other.
        const QRectF area = glyphCentred(centre, 12, 12);
        // Around centre (8, 8) the area runs from 2 to 14 both ways. The back square takes x 6 to
        // 14 and y 2 to 10, the front one x 2 to 10 and y 6 to 14, so they overlap in a 4 by 4
        // patch.
        const QRectF back(area.right() - 8, area.top(), 8, 8);
        const QRectF front(area.left(), area.bottom() - 8, 8, 8);
        return {{Ink::outline, glyphRectPath(back, 1)}, {Ink::covered, glyphRectPath(front, 1)}};
    }
    case CaptionGlyph::close: {
        // A cross filling 10 px of the 16 px icon box, as the icon font draws it.
        const QRectF box = glyphCentred(centre, 10, 10);
        QPainterPath cross;
        cross.moveTo(box.topLeft());
        cross.lineTo(box.bottomRight());
        // Moving without drawing starts a second subpath; a line here would join the two diagonals
        // along the side.
        cross.moveTo(box.topRight());
        cross.lineTo(box.bottomLeft());
        return {{Ink::outline, cross}};
    }
    }
    return {};
}

void paintCaptionGlyph(QPainter &painter, CaptionGlyph glyph, QPointF centre, const QColor &stroke, const QColor &fill)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(stroke, kCaptionGlyphLine);
    pen.setJoinStyle(Qt::MiterJoin);
    for (const CaptionGlyphPart &part : captionGlyphParts(glyph, centre)) {
        switch (part.ink) {
        case CaptionGlyphPart::Ink::solid:
            painter.fillPath(part.path, stroke);
            break;
        case CaptionGlyphPart::Ink::covered:
            // Filling before stroking hides the back square's lines in the overlap and leaves the
            // front outline whole on top.
            painter.fillPath(part.path, fill);
            [[fallthrough]];
        case CaptionGlyphPart::Ink::outline:
            painter.strokePath(part.path, pen);
            break;
        }
    }
    painter.restore();
}

DskCaptionMark::DskCaptionMark(CaptionGlyph glyph, QWidget *parent) : QWidget(parent), glyph_(glyph)
{
    // Presses pass through to the widget underneath, which lets a button holding the mark take
    // clicks on the glyph too.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(int(kCaptionGlyphBox), int(kCaptionGlyphBox));
    // The member is already set; this call is for the object name that goes with the glyph.
    setGlyph(glyph);
}

void DskCaptionMark::setGlyph(CaptionGlyph glyph)
{
    glyph_ = glyph;
    if (glyph == CaptionGlyph::maximize)
        setObjectName(QStringLiteral("dsk-caption-maximize-glyph"));
    else if (glyph == CaptionGlyph::restore)
        setObjectName(QStringLiteral("dsk-caption-restore-glyph"));
    else
        setObjectName(QString());
    update();
}

void DskCaptionMark::setColours(const QColor &stroke, const QColor &fill)
{
    stroke_ = stroke;
    fill_ = fill;
    update();
}

void DskCaptionMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The centre is taken in floating point: a 16 px box gives (8, 8), where the integer
    // QRect::center() would give (7, 7) and shift the glyph.
    paintCaptionGlyph(painter, glyph_, QRectF(rect()).center(), stroke_, fill_);
}

} // namespace orvane
