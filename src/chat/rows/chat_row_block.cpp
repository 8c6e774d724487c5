/*
 * Collects the pieces of a block in its own coordinates and later copies them into a row's layout,
 * shifted into place. The block itself stays unchanged by the move, and its size is not passed on.
 */
#include "chat/rows/chat_row_block.h"

namespace orvane {

void ChatRowBlock::addText(const ChatRowTextBlock &text, QPointF at, const QColor &colour, const QString &key)
{
    pieces.texts.append(ChatRowPaintText{text.layout, at, colour});
    // Added even when empty, so that the keys stay in step with the texts by index.
    pieces.textKeys.append(key);
    if (!key.isEmpty())
        addPart(key, QRectF(at, text.size));
}

void ChatRowBlock::addHit(ChatRowControl control, const ChatRowItem &row, QRectF rect, bool enabled)
{
    pieces.hits.append(ChatRowHit{control, chatRowControlKey(control, row), rect, enabled});
}

void ChatRowBlock::addPart(const QString &key, QRectF rect)
{
    // Parts are kept apart from hits and carry no control, so they name a place without taking
    // presses.
    pieces.parts.append(ChatRowHit{ChatRowControl::none, key, rect, false});
}

void ChatRowBlock::moveInto(ChatRowLayout &into, QPointF offset) const
{
    // Has to run before the boxes are appended, since the layer counts those already in the row:
    // with 2 there, layer 1 becomes 3. A row has one picture, so a later block's replaces it.
    if (pieces.picture) {
        into.picture = pieces.picture->translated(offset);
        into.pictureKey = pieces.pictureKey;
        into.pictureCropped = pieces.pictureCropped;
        into.pictureLayer = into.boxes.size() + pieces.pictureLayer;
    }
    if (pieces.teamCard) {
        into.teamCard = pieces.teamCard;
        into.teamCard->rect.translate(offset);
    }
    // Each piece is taken by value, so the shift touches the copy and not the block.
    for (ChatRowBox box : pieces.boxes) {
        box.rect.translate(offset);
        into.boxes.append(box);
    }
    for (ChatRowArc arc : pieces.arcs) {
        arc.rect.translate(offset);
        into.arcs.append(arc);
    }
    for (ChatRowPath path : pieces.paths) {
        path.path.translate(offset);
        into.paths.append(path);
    }
    for (ChatRowPaintText text : pieces.texts) {
        text.at += offset;
        into.texts.append(text);
    }
    into.textKeys += pieces.textKeys;
    for (ChatRowHit hit : pieces.hits) {
        hit.rect.translate(offset);
        into.hits.append(hit);
    }
    for (ChatRowHit part : pieces.parts) {
        part.rect.translate(offset);
        into.parts.append(part);
    }
}

} // namespace orvane
