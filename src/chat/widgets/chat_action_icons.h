#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

namespace orvane {

// The line marks of the message actions, shared by the action sheet and the multi-select bar.
enum class ChatActionIcon { recall, pin, quote, copy, edit, voiceText, forward, remove, star, multiSelect };

// Strokes the mark into `box` (drawn on a 24-unit grid, scaled to the box) in one colour.
void paintChatActionIcon(QPainter &painter, ChatActionIcon icon, const QRectF &box, const QColor &colour);

// The mark of a menu row by its result word ("recall", "pin", "unpin" …); none for "cancel"
// and words it does not know.
std::optional<ChatActionIcon> chatActionIconFor(const QString &result);

} // namespace orvane
