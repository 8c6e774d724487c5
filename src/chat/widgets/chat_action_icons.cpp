/*
 * Draws the message action marks as stroked vector paths and maps menu result words to them.
 * chatActionIconFor() turns a word into an enumerator, and paintChatActionIcon() builds the path
 * for it on a 24 by 24 grid and lets the painter's transform fit it to the target box. Nothing is
 * cached or shared: the path is built anew on each paint. Coordinates are in grid units with y
 * growing downwards.
 */
#include "chat/widgets/chat_action_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <cmath>
#include <numbers>

namespace orvane {
namespace {

// Walks ten points 36 degrees apart, the even ones on the outer radius and the odd ones on the
// inner, which gives five tips and five notches. The start angle of minus 90 degrees puts the
// first tip straight up: i = 0 gives (12, 3), i = 1 about (14.5, 9.1).
void addChatIconStar(QPainterPath &path)
{
    const QPointF centre(12, 12.5);
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? 9.5 : 4.2;
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
}

// One opening quotation mark with its top-left corner at `x`.
void addChatIconQuoteMark(QPainterPath &path, double x)
{
    // The tail starts on the right edge of the block and curves down to its lower left. For x =
    // 3.5 the block spans 3.5 to 10, and the tail runs from (10, 11) to (4.5, 19).
    path.addRoundedRect(QRectF(x, 6, 6.5, 6), 1.5, 1.5);
    path.moveTo(x + 6.5, 11);
    path.cubicTo(x + 6.5, 15.5, x + 4.5, 18, x + 1, 19);
}

QPainterPath chatActionIconPath(ChatActionIcon icon)
{
    QPainterPath path;
    // There is no default case: an enumerator without a case here would get an empty path and draw
    // nothing.
    switch (icon) {
    case ChatActionIcon::recall:
        path.moveTo(8, 4);
        path.lineTo(3, 9);
        path.lineTo(8, 14);
        // Back to the arrow's tip, so the shaft is a stroke of its own and bends round to the
        // lower left.
        path.moveTo(3, 9);
        path.lineTo(14, 9);
        path.cubicTo(18.5, 9, 21, 12, 21, 15);
        path.cubicTo(21, 18, 18.5, 21, 14, 21);
        path.lineTo(8, 21);
        break;
    case ChatActionIcon::pin:
        path.moveTo(8, 3);
        path.lineTo(16, 3);
        path.moveTo(10, 3);
        path.lineTo(10, 9);
        path.lineTo(6, 14);
        path.lineTo(18, 14);
        path.lineTo(14, 9);
        path.lineTo(14, 3);
        path.moveTo(12, 14);
        path.lineTo(12, 21);
        break;
    case ChatActionIcon::quote:
        addChatIconQuoteMark(path, 3.5);
        addChatIconQuoteMark(path, 13.5);
        break;
    case ChatActionIcon::copy:
        path.addRoundedRect(QRectF(8, 8, 12, 13), 2, 2);
        // The rear sheet. Paths are stroked and not filled, so the front sheet hides nothing; this
        // outline therefore stops short of it, at (5, 16) and (15, 5).
        path.moveTo(5, 16);
        path.lineTo(4, 16);
        path.lineTo(4, 3);
        path.lineTo(15, 3);
        path.lineTo(15, 5);
        break;
    case ChatActionIcon::edit:
        path.moveTo(5, 15);
        path.lineTo(15.5, 4.5);
        path.lineTo(19.5, 8.5);
        path.lineTo(9, 19);
        path.lineTo(4, 20);
        path.closeSubpath();
        // A band across the pencil: both ends lie on its long edges, where x + y is 20 on one side
        // and 28 on the other.
        path.moveTo(13, 7);
        path.lineTo(17, 11);
        path.moveTo(13, 21);
        path.lineTo(20, 21);
        break;
    case ChatActionIcon::voiceText:
        // A sound wave turning into lines of text.
        path.moveTo(3.5, 10);
        path.lineTo(3.5, 14);
        path.moveTo(7, 6.5);
        path.lineTo(7, 17.5);
        path.moveTo(10.5, 9);
        path.lineTo(10.5, 15);
        path.moveTo(14.5, 7);
        path.lineTo(20.5, 7);
        path.moveTo(14.5, 12);
        path.lineTo(20.5, 12);
        path.moveTo(14.5, 17);
        path.lineTo(18.5, 17);
        break;
    case ChatActionIcon::forward:
        path.moveTo(14, 4);
        path.lineTo(21, 11);
        path.lineTo(14, 18);
        path.moveTo(21, 11);
        path.lineTo(10, 11);
        path.cubicTo(6, 11, 3, 14, 3, 20);
        break;
    case ChatActionIcon::remove:
        path.moveTo(3, 6);
        path.lineTo(21, 6);
        path.moveTo(9, 6);
        path.lineTo(9, 3);
        path.lineTo(15, 3);
        path.lineTo(15, 6);
        // The bin narrows towards the bottom, from 13 units wide at the lid to 11 at the base.
        path.moveTo(5.5, 6);
        path.lineTo(6.5, 21);
        path.lineTo(17.5, 21);
        path.lineTo(18.5, 6);
        path.moveTo(10, 10);
        path.lineTo(10, 17);
        path.moveTo(14, 10);
        path.lineTo(14, 17);
        break;
    case ChatActionIcon::star:
        addChatIconStar(path);
        break;
    case ChatActionIcon::multiSelect:
        path.addRoundedRect(QRectF(3, 3, 8, 8), 2, 2);
        path.moveTo(5, 7);
        path.lineTo(6.8, 8.8);
        path.lineTo(9.5, 5.3);
        path.addRoundedRect(QRectF(3, 13, 8, 8), 2, 2);
        // Each line sits at the middle height of its box: 7 for the box from 3 to 11, 17 for the
        // one from 13 to 21. Only the upper box has a tick.
        path.moveTo(14.5, 7);
        path.lineTo(21, 7);
        path.moveTo(14.5, 17);
        path.lineTo(21, 17);
        break;
    }
    return path;
}

} // namespace

void paintChatActionIcon(QPainter &painter, ChatActionIcon icon, const QRectF &box, const QColor &colour)
{
    // Pairs with restore() below, so the caller's transform, pen and brush survive the call.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(box.topLeft());
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    // The width is in grid units and scales with the box: in a box of 20 pixels the stroke is 1.8
    // * 20 / 24 = 1.5 pixels wide.
    QPen pen(colour, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    // With a brush set, drawPath() would also fill the open strokes.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(chatActionIconPath(icon));
    painter.restore();
}

std::optional<ChatActionIcon> chatActionIconFor(const QString &result)
{
    struct Entry
    {
        const char *word;
        ChatActionIcon icon;
    };
    // Several words may share a mark, as "pin" and "unpin" do. The comparison is exact and
    // case-sensitive.
    static constexpr Entry kEntries[] = {
        {"recall", ChatActionIcon::recall},       {"pin", ChatActionIcon::pin},
        {"unpin", ChatActionIcon::pin},           {"quote", ChatActionIcon::quote},
        {"copy", ChatActionIcon::copy},           {"edit", ChatActionIcon::edit},
        {"voice2text", ChatActionIcon::voiceText}, {"forward", ChatActionIcon::forward},
        {"delete", ChatActionIcon::remove},       {"favorite", ChatActionIcon::star},
        {"multi", ChatActionIcon::multiSelect},
    };
    for (const Entry &entry : kEntries)
        if (result == QLatin1String(entry.word))
            return entry.icon;
    return std::nullopt;
}

} // namespace orvane
