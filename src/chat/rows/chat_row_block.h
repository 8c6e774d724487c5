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
ChatRowBlock chatRowBody(const ChatRowItem &row, double maxWidth, double columnWidth, const ChatRowStyle &style,
                         const ChatRowMediaState &media = {});

// The upload overlay over a media frame: a ring (a spinner before any progress), the
// percentage and, when the row offers it, cancel.
void chatRowUploadOverlay(ChatRowBlock &block, const ChatRowItem &row, const QRectF &frame, const ChatRowStyle &style);
// A failure line under a media body: the mark, the text and a "重试" that runs `control`
// (a `media` control under `key`). Returns its height.
double chatRowMediaFailure(ChatRowBlock &block, const ChatRowItem &row, const QString &text, ChatRowControl control,
                           const QString &key, bool enabled, double y, double width, const ChatRowStyle &style);

} // namespace orvane
