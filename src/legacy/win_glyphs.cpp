/*
 * Paints one icon, chosen by code point, into a given box in a given colour. Some code points are
 * passed on to paintDskGlyph; the others are drawn here from shapes whose offsets are fractions of
 * the box width, so they scale with it. A code point without a case becomes a small dot.
 */
#include "legacy/win_glyphs.h"

#include "desktop/shell/dsk_shell_glyph.h"

#include <QPainter>
#include <QPainterPath>

namespace orvane {

void paintWinGlyph(QPainter &p, char16_t glyph, const QRectF &b, const QColor &c)
{
    // The cases change pen and brush freely. They must leave by break, not return, so that the
    // restore at the end runs.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Vertical offsets are mostly multiples of the width as well, so the shapes are laid out for a
    // square box.
    const double w = b.width();
    // The stroke grows with the box but stays at least 1.2: a 22 wide box gives about 1.83, and
    // below 14.4 the minimum applies.
    QPen pen(c, qMax(1.2, w / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (glyph) {
    case WinGlyph::kChats:
    // Both variants draw the same shape, so only the caller's colour tells them apart.
    case WinGlyph::kChatsSelected: paintDskGlyph(p, DskGlyph::kChat, b, c); break;
    case WinGlyph::kMe:
    case WinGlyph::kMeSelected: paintDskGlyph(p, DskGlyph::kPerson, b, c); break;
    case WinGlyph::kSearch: paintDskGlyph(p, DskGlyph::kSearch, b, c); break;
    case WinGlyph::kPin: paintDskGlyph(p, DskGlyph::kPin, b, c); break;
    case WinGlyph::kContacts:
    case WinGlyph::kContactsSelected: {
        // Two people, the front one larger.
        p.setPen(pen);
        p.setBrush(glyph == WinGlyph::kContactsSelected ? QBrush(c) : Qt::NoBrush);
        p.drawEllipse(QRectF(b.left() + w * 0.18, b.top() + w * 0.14, w * 0.36, w * 0.36));
        // Qt counts angles in sixteenths of a degree, so 180 * 16 is the upper half of the
        // ellipse, closed by a straight edge.
        p.drawChord(QRectF(b.left() + w * 0.06, b.top() + w * 0.56, w * 0.6, w * 0.6), 0, 180 * 16);
        p.setBrush(Qt::NoBrush);
        // Runs from -60 degrees counterclockwise to 180, leaving the lower left open towards the
        // front person.
        p.drawArc(QRectF(b.left() + w * 0.55, b.top() + w * 0.2, w * 0.28, w * 0.28), -60 * 16, 240 * 16);
        p.drawArc(QRectF(b.left() + w * 0.52, b.top() + w * 0.6, w * 0.44, w * 0.5), 0, 110 * 16);
        break;
    }
    case WinGlyph::kMute: {
        // A bell with a slash.
        p.setPen(pen);
        QPainterPath bell;
        bell.moveTo(b.left() + w * 0.2, b.top() + w * 0.72);
        bell.lineTo(b.left() + w * 0.8, b.top() + w * 0.72);
        bell.moveTo(b.left() + w * 0.28, b.top() + w * 0.72);
        bell.cubicTo(b.left() + w * 0.28, b.top() + w * 0.15, b.left() + w * 0.72, b.top() + w * 0.15,
                     b.left() + w * 0.72, b.top() + w * 0.72);
        p.drawPath(bell);
        p.drawLine(QPointF(b.left() + w * 0.15, b.top() + w * 0.15), QPointF(b.right() - w * 0.15, b.bottom() - w * 0.15));
        break;
    }
    case WinGlyph::kFile: {
        p.setPen(pen);
        QPainterPath page;
        page.moveTo(b.left() + w * 0.22, b.top() + w * 0.1);
        page.lineTo(b.left() + w * 0.6, b.top() + w * 0.1);
        page.lineTo(b.left() + w * 0.8, b.top() + w * 0.3);
        page.lineTo(b.left() + w * 0.8, b.top() + w * 0.9);
        page.lineTo(b.left() + w * 0.22, b.top() + w * 0.9);
        page.closeSubpath();
        p.drawPath(page);
        break;
    }
    case WinGlyph::kSend: {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        QPainterPath arrow;
        arrow.moveTo(b.left() + w * 0.12, b.top() + w * 0.18);
        arrow.lineTo(b.right() - w * 0.1, b.center().y());
        arrow.lineTo(b.left() + w * 0.12, b.bottom() - w * 0.18);
        // This point pulls the back edge in from 0.12 to 0.24 of the width, which makes the notch
        // of the arrow.
        arrow.lineTo(b.left() + w * 0.24, b.center().y());
        arrow.closeSubpath();
        p.drawPath(arrow);
        break;
    }
    case WinGlyph::kCompose: {
        p.setPen(pen);
        p.drawRoundedRect(b.adjusted(w * 0.12, w * 0.2, -w * 0.12, -w * 0.2), w * 0.12, w * 0.12);
        break;
    }
    default:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(b.center(), w / 8, w / 8);
        break;
    }
    p.restore();
}

} // namespace orvane
