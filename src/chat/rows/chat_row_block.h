#pragma once

#include "chat/rows/chat_row_layout.h"
#include "chat/rows/chat_row_text.h"

namespace orvane {

struct ChatRowStyle;

// Pieces of a row laid out from their own origin, moved into place once their size is known.
struct ChatRowBlock
{
    QSizeF size;
    ChatRowLayout pieces;

    void addText(const ChatRowTextBlock &text, QPointF at, const QColor &colour, const QString &key = {});
    void addHit(ChatRowControl control, const ChatRowItem &row, QRectF rect, bool enabled);
    void addPart(const QString &key, QRectF rect);
    // Appends everything to `into`, shifted by `offset`.
    void moveInto(ChatRowLayout &into, QPointF offset) const;
};

// The body inside the bubble, laid out at most `maxWidth` wide.
ChatRowBlock chatRowBody(const ChatRowItem &row, double maxWidth, double columnWidth, const ChatRowStyle &style);

} // namespace orvane
