/*
 * Builds the outlines of the conversation marks as painter paths. conversationGlyphPath wraps the
 * target box in a GlyphBox and picks a builder, which places its points as fractions of that box,
 * so one set of numbers serves any size. The unpin and bell-off marks are the plain mark with a
 * diagonal strike added. A box that is not square stretches the shape.
 */
#include "phone/inbox/conversation_glyphs.h"

namespace orvane {

namespace {

// Points in a unit square mapped into the box.
struct GlyphBox
{
    QRectF box;
    // With a box starting at 10 and 16 wide, x = 0.5 lands on 18.
    QPointF at(double x, double y) const { return {box.left() + x * box.width(), box.top() + y * box.height()}; }
};

void addStrike(QPainterPath &path, const GlyphBox &b)
{
    // The move starts a new subpath; without it a line would join the strike to the end of the
    // mark before it.
    path.moveTo(b.at(0.15, 0.15));
    path.lineTo(b.at(0.85, 0.85));
}

QPainterPath bell(const GlyphBox &b)
{
    QPainterPath path;
    path.moveTo(b.at(0.2, 0.72));
    path.lineTo(b.at(0.8, 0.72));
    // From the right end of the rim up the side, over the dome and down to the starting point. The
    // short line below is the clapper, a subpath of its own.
    path.quadTo(b.at(0.68, 0.6), b.at(0.7, 0.42));
    path.cubicTo(b.at(0.7, 0.12), b.at(0.3, 0.12), b.at(0.3, 0.42));
    path.quadTo(b.at(0.32, 0.6), b.at(0.2, 0.72));
    path.moveTo(b.at(0.42, 0.84));
    path.lineTo(b.at(0.58, 0.84));
    return path;
}

QPainterPath pin(const GlyphBox &b)
{
    QPainterPath path;
    path.moveTo(b.at(0.2, 0.15));
    path.lineTo(b.at(0.8, 0.15));
    path.moveTo(b.at(0.5, 0.88));
    path.lineTo(b.at(0.5, 0.32));
    path.moveTo(b.at(0.28, 0.54));
    // Both arms meet at the shaft's upper end (0.5, 0.32), forming the arrow head under the top
    // bar.
    path.lineTo(b.at(0.5, 0.32));
    path.lineTo(b.at(0.72, 0.54));
    return path;
}

QPainterPath eyeOff(const GlyphBox &b)
{
    QPainterPath path;
    path.moveTo(b.at(0.08, 0.5));
    // A quadratic curve reaches halfway to its control point: with the ends at 0.5 and the control
    // at 0.1 the lid peaks at 0.3, and the lower one at 0.7. The pupil from 0.4 to 0.6 therefore
    // fits between them.
    path.quadTo(b.at(0.5, 0.1), b.at(0.92, 0.5));
    path.quadTo(b.at(0.5, 0.9), b.at(0.08, 0.5));
    path.addEllipse(QRectF(b.at(0.4, 0.4), b.at(0.6, 0.6)));
    addStrike(path, b);
    return path;
}

QPainterPath trash(const GlyphBox &b)
{
    QPainterPath path;
    path.moveTo(b.at(0.15, 0.25));
    path.lineTo(b.at(0.85, 0.25));
    path.moveTo(b.at(0.4, 0.25));
    path.lineTo(b.at(0.4, 0.12));
    path.lineTo(b.at(0.6, 0.12));
    path.lineTo(b.at(0.6, 0.25));
    path.moveTo(b.at(0.24, 0.25));
    path.lineTo(b.at(0.3, 0.88));
    path.lineTo(b.at(0.7, 0.88));
    path.lineTo(b.at(0.76, 0.25));
    path.moveTo(b.at(0.5, 0.4));
    path.lineTo(b.at(0.5, 0.74));
    return path;
}

// A speech bubble with its tail at the lower left and three dots of talk; bubble and tail are
// one outline, so no seam crosses the tail.
QPainterPath chats(const GlyphBox &b)
{
    QPainterPath body;
    const QRectF frame(b.at(0.08, 0.14), b.at(0.92, 0.72));
    body.addRoundedRect(frame, 0.16 * b.box.width(), 0.16 * b.box.height());
    QPainterPath tail;
    // The tail begins at 0.66, above the bubble's lower edge at 0.72. This overlap is what lets
    // united merge the two into one outline.
    tail.moveTo(b.at(0.26, 0.66));
    tail.lineTo(b.at(0.2, 0.88));
    tail.lineTo(b.at(0.46, 0.66));
    tail.closeSubpath();
    QPainterPath path = body.united(tail);
    const double r = 0.045;
    // Added after the union, so the dots stay separate circles; 0.43 is the bubble's vertical
    // middle.
    for (const double x : {0.32, 0.5, 0.68})
        path.addEllipse(QRectF(b.at(x - r, 0.43 - r), b.at(x + r, 0.43 + r)));
    return path;
}

} // namespace

QPainterPath conversationGlyphPath(char16_t glyph, const QRectF &box)
{
    const GlyphBox b{box};
    QPainterPath path;
    switch (glyph) {
    case ConversationGlyph::kPin: return pin(b);
    case ConversationGlyph::kUnpin:
        path = pin(b);
        addStrike(path, b);
        return path;
    case ConversationGlyph::kTrash: return trash(b);
    case ConversationGlyph::kHide: return eyeOff(b);
    case ConversationGlyph::kBell: return bell(b);
    case ConversationGlyph::kChats: return chats(b);
    case ConversationGlyph::kBellOff:
        path = bell(b);
        addStrike(path, b);
        return path;
    default: return path;
    }
}

} // namespace orvane
