/*
 * Turns one chat row into positioned boxes, arcs, texts and click targets for a given width.
 * layoutChatRow walks down the row with a running y, collects the pieces in a ChatRowBlock, then
 * moves them into the layout and sets the height. Bubble rows go through chatRowBubbleLine, which
 * leaves the bubble's rect in the layout; the voice text and read label are placed from that rect
 * and so come after it. A row with a check box is first laid out as a plain row and then shifted
 * to the right. The order of the hit list matters, because lookups return the first match.
 */
#include "chat/rows/chat_row_layout.h"

#include "chat/rows/chat_row_block.h"
#include "chat/rows/chat_row_metrics.h"
#include "chat/rows/chat_row_style.h"

#include <QTextLayout>
#include <algorithm>

namespace orvane {
namespace {

// A centred line of small hint text (dividers, notices, recall lines).
double chatRowCentredLine(ChatRowBlock &block, const QString &text, const QString &key, double y, double width,
                          const ChatRowStyle &style)
{
    const double column = width - 2 * kChatRowInset;
    const ChatRowTextBlock line = chatRowText(text, style.small, column);
    block.addText(line, QPointF(kChatRowInset + (column - line.size.width()) / 2, y), style.textHint, key);
    return line.size.height();
}

// Lays out avatar, sender name, bubble and send status from `y` down and returns the height used,
// not the new y. It dereferences `row.message`, so the row must carry a message. The bubble and
// avatar rects go straight into `layout` in row coordinates, which holds because the caller moves
// the block in with a zero offset.
double chatRowBubbleLine(ChatRowBlock &block, const ChatRowItem &row, double y, double width,
                         const ChatRowStyle &style, ChatRowLayout &layout, const ChatRowMediaState &mediaState)
{
    const ChatMessage &message = *row.message;
    const double column = std::max(0.0, width - 2 * kChatRowInset);
    const ChatSendState state = chatSendStateOf(message);
    const bool mark = chatShowsStatusMark(row.kind, state, row.mine);
    const double textLimit = chatBubbleMaxWidth(column);
    // The limit for fluid media also depends on whether a status mark is shown; the text limit
    // depends on the column alone.
    const double bubbleMax = chatFluidMedia(row.kind) ? chatFluidBubbleMaxWidth(column, mark) : textLimit;
    layout.bubbleMaxWidth = bubbleMax;

    const QRectF avatar(row.mine ? kChatRowInset + column - 40 : kChatRowInset, y, 40, 40);
    block.pieces.boxes.append(ChatRowBox{avatar, 8, style.accent, false});
    const ChatRowTextBlock letter = chatRowText(row.avatarLetter, style.body, 40, 1);
    block.addText(letter, avatar.center() - QPointF(letter.size.width() / 2, letter.size.height() / 2),
                  style.onAccent);
    block.addHit(ChatRowControl::avatar, row, avatar, row.canTapSender);
    layout.avatar = avatar;
    layout.avatarUrl = row.avatarUrl;

    // 48 is the 40 px avatar plus a gap of 8, kept free on both sides. At width 400 a peer's
    // bubble starts at 61 and an own bubble ends at 339.
    const double columnStart = kChatRowInset + 48;
    const double columnEnd = kChatRowInset + column - 48;
    // The name pushes only the bubble down, while the avatar stays at `y`. A name 16 high puts the
    // bubble at y + 20.
    double top = y;
    if (row.senderName && !row.mine) {
        const ChatRowTextBlock name = chatRowText(*row.senderName, style.small, textLimit, 1);
        const QPointF at(columnStart, top);
        block.addText(name, at, style.textSecondary);
        block.addHit(ChatRowControl::sender, row, QRectF(at, name.size), row.canTapSender);
        top += name.size.height() + 4;
    }

    // A picture or video fills its bubble to the edge, without padding or background. An image
    // shown as a file card is padded and filled like the other bodies.
    const bool media = (row.kind == ChatBodyKind::image && !mediaState.asFile) || row.kind == ChatBodyKind::video;
    const double padX = media ? 0 : 12;
    const double padY = media ? 0 : 10;
    // The body is measured within the limit less its padding, then the bubble shrinks to fit it: a
    // text body 100 wide gives a bubble of 124. The floor of 1 keeps the width positive in a very
    // narrow list.
    const ChatRowBlock body = chatRowBody(row, std::max(1.0, bubbleMax - 2 * padX), column, style, mediaState);
    const double bubbleWidth = std::min(bubbleMax, body.size.width() + 2 * padX);
    const double bubbleHeight = body.size.height() + 2 * padY;
    const double bubbleX = row.mine ? columnEnd - bubbleWidth : columnStart;
    const QRectF bubble(bubbleX, top, bubbleWidth, bubbleHeight);
    layout.bubble = bubble;
    if (!media)
        block.pieces.boxes.append(ChatRowBox{bubble, 12, row.mine ? style.ownBubble : style.peerBubble, false});
    // The body's pieces go in after the bubble's background, so they are painted over it, and
    // before the bubble's own hit, so its controls are found first.
    body.moveInto(block.pieces, QPointF(bubbleX + padX, top + padY));

    if (mark) {
        // The mark sits 4 px left of the bubble, centred on its height. A bubble starting at 139
        // has its circle from 117 to 135.
        const QRectF circle(bubbleX - 4 - 18, top + (bubbleHeight - 18) / 2, 18, 18);
        if (state == ChatSendState::failed) {
            block.pieces.boxes.append(ChatRowBox{circle, 9, style.danger, true});
            QFont bang = style.footer;
            bang.setWeight(QFont::DemiBold);
            const ChatRowTextBlock text = chatRowText(QStringLiteral("!"), bang, 18, 1);
            block.addText(text, circle.center() - QPointF(text.size.width() / 2, text.size.height() / 2),
                          QColor(Qt::white));
            block.addHit(ChatRowControl::statusRetry, row, circle, row.canRetry);
        } else {
            // A negative fraction makes this a spinner instead of a progress ring. The inset of 2
            // leaves a ring 14 px across inside the 18 px part.
            block.pieces.arcs.append(ChatRowArc{circle.adjusted(2, 2, -2, -2), -1, style.textHint, 2});
            block.addPart(QStringLiteral("chatStatusSending-") + row.keyId(), circle);
        }
    }
    // The bubble itself opens the message menu; its inner controls come first.
    block.addHit(ChatRowControl::bubble, row, bubble, row.canOpenMenu);
    // A short bubble does not cut off the avatar: the row is at least as tall as the avatar's 40
    // px.
    return std::max(avatar.bottom(), bubble.bottom()) - y;
}

// The check box of a pickable row while picking, in the left inset; the row moves right by
// the box and its gap.
constexpr double kChatSelectBoxSide = 20;
constexpr double kChatSelectRoom = kChatSelectBoxSide + 10;

// Lays out the row without its check box in the remaining width, shifts the result right and adds
// the box. The caller has already checked that `selectBox` holds a value.
std::shared_ptr<const ChatRowLayout> layoutChatSelectRow(const ChatRowItem &row, double width,
                                                         const ChatRowStyle &style, const ChatRowMediaState &media)
{
    ChatRowItem inner = row;
    // Without this reset layoutChatRow would come straight back here and never finish.
    inner.selectBox.reset();
    ChatRowBlock block;
    block.pieces = *layoutChatRow(inner, std::max(1.0, width - kChatSelectRoom), style, media);
    auto layout = std::make_shared<ChatRowLayout>();
    layout->width = width;
    layout->height = block.pieces.height;
    block.moveInto(*layout, QPointF(kChatSelectRoom, 0));
    const auto shifted = [](const std::optional<QRectF> &rect) {
        return rect ? std::optional<QRectF>(rect->translated(kChatSelectRoom, 0)) : std::nullopt;
    };
    // These rects get the same 30 px shift as the block, so they stay in line with the moved
    // pieces. The maximum bubble width is a length and needs no shift.
    layout->bubble = shifted(block.pieces.bubble);
    layout->avatar = shifted(block.pieces.avatar);
    layout->avatarUrl = block.pieces.avatarUrl;
    layout->bubbleMaxWidth = block.pieces.bubbleMaxWidth;
    // The row's own gestures are off: the box and the whole row only toggle the pick.
    layout->hits.clear();
    // Recall and notice lines have no bubble, so their box is centred on the whole row.
    const double centre = layout->bubble ? layout->bubble->center().y() : layout->height / 2;
    // The box spans 13 to 33 and the shifted content starts at 30 + 13 = 43, which leaves the gap
    // of 10.
    const QRectF box(kChatRowInset, centre - kChatSelectBoxSide / 2, kChatSelectBoxSide, kChatSelectBoxSide);
    const bool ticked = *row.selectBox;
    if (ticked) {
        layout->boxes.append(ChatRowBox{box, 0, style.accent, true});
        QFont mark = style.small;
        mark.setWeight(QFont::Bold);
        const ChatRowTextBlock tick = chatRowText(QStringLiteral("✓"), mark, kChatSelectBoxSide, 1);
        layout->texts.append(
            ChatRowPaintText{tick.layout, box.center() - QPointF(tick.size.width() / 2, tick.size.height() / 2),
                             style.onAccent});
        // Each text needs an entry here, even an empty one, or textOfKey would pair later keys
        // with the wrong texts.
        layout->textKeys.append(QString());
    } else {
        // Two filled circles make the outline: 20 px in the hint colour, then 17 px in the surface
        // colour, leaving a ring 1.5 px wide.
        layout->boxes.append(ChatRowBox{box, 0, style.textHint, true});
        layout->boxes.append(ChatRowBox{box.adjusted(1.5, 1.5, -1.5, -1.5), 0, style.surface, true});
    }
    const QString id = row.keyId();
    // The box's target is widened to 32 px and must come before the whole-row target, which covers
    // it and would otherwise be found first.
    layout->hits.append(ChatRowHit{ChatRowControl::selectBox, chatRowControlKey(ChatRowControl::selectBox, row),
                                   box.adjusted(-6, -6, 6, 6), true});
    layout->hits.append(ChatRowHit{ChatRowControl::select, chatRowControlKey(ChatRowControl::select, row),
                                   QRectF(0, 0, width, layout->height), true});
    // The key itself carries the tick state, so a lookup by key can tell a picked row from an open
    // one.
    layout->parts.append(ChatRowHit{ChatRowControl::none, ticked ? QStringLiteral("chatSelectTicked-") + id
                                                                 : QStringLiteral("chatSelectOpen-") + id,
                                    box, false});
    return layout;
}

} // namespace

// Disabled hits are returned too and end the search, so callers have to look at `enabled`. The
// pointer belongs to this layout and is valid only as long as its hit list is.
const ChatRowHit *ChatRowLayout::hitAt(QPointF point) const
{
    for (const ChatRowHit &hit : hits)
        if (hit.rect.contains(point))
            return &hit;
    return nullptr;
}

// Controls win over parts when both use the same key.
const ChatRowHit *ChatRowLayout::hitOfKey(const QString &key) const
{
    for (const ChatRowHit &hit : hits)
        if (hit.key == key)
            return &hit;
    for (const ChatRowHit &part : parts)
        if (part.key == key)
            return &part;
    return nullptr;
}

QString ChatRowLayout::textOfKey(const QString &key) const
{
    const qsizetype at = textKeys.indexOf(key);
    return at < 0 ? QString() : texts[at].layout->text();
}

// Message rows with a check box take the separate path above; a check box on another row type is
// ignored. In the cases below `y` is the next free position and ends as the row's height,
// including its bottom gap.
std::shared_ptr<const ChatRowLayout> layoutChatRow(const ChatRowItem &row, double width, const ChatRowStyle &style,
                                                   const ChatRowMediaState &media)
{
    if (row.type == ChatRowItem::Type::message && row.selectBox)
        return layoutChatSelectRow(row, width, style, media);
    auto layout = std::make_shared<ChatRowLayout>();
    layout->width = width;
    ChatRowBlock block;
    double y = 0;
    switch (row.type) {
    case ChatRowItem::Type::hint:
        y = 8 + chatRowCentredLine(block, row.text, row.key(), 8, width, style) + 8;
        break;
    case ChatRowItem::Type::loading: {
        const ChatRowTextBlock text = chatRowText(QStringLiteral("加载中"), style.small, width);
        const double rowWidth = 16 + 6 + text.size.width();
        const double x = (width - rowWidth) / 2;
        // Ring and text are each centred on the taller of the two. At width 400 with a text 42
        // wide, the group is 64 wide, the ring starts at 168 and the text at 190.
        const double line = std::max(16.0, text.size.height());
        block.pieces.arcs.append(ChatRowArc{QRectF(x, 8 + (line - 16) / 2, 16, 16), -1, style.textHint, 2});
        block.addText(text, QPointF(x + 22, 8 + (line - text.size.height()) / 2), style.textHint, row.key());
        y = 8 + line + 8;
        break;
    }
    case ChatRowItem::Type::recallNotice:
        y = 4 + chatRowCentredLine(block, row.text, row.key(), 4, width, style) + 4 + 13;
        break;
    case ChatRowItem::Type::message: {
        const QString id = row.keyId();
        if (row.timeLabel)
            y += chatRowCentredLine(block, *row.timeLabel, QStringLiteral("chatTime-") + id, y, width, style) + 16;
        // A recalled message without a recall line adds nothing here, leaving its time label, if
        // there is one, and the bottom gap.
        if (row.kind == ChatBodyKind::recalled) {
            if (!row.text.isEmpty())
                y += 4 + chatRowCentredLine(block, row.text, row.key(), y + 4, width, style) + 4;
        } else if (row.kind == ChatBodyKind::notice) {
            // A blank notice falls back to a general label, except for the kind "tip", whose text
            // stays empty.
            QString text = row.message->body.trimmed();
            if (text.isEmpty() && row.message->kind != QLatin1String("tip"))
                text = QStringLiteral("群通知");
            y += 4 + chatRowCentredLine(block, text, row.key(), y + 4, width, style) + 4;
        } else {
            y += chatRowBubbleLine(block, row, y, width, style, *layout, media);
        }
        // This can lie above `y` when the avatar is taller than the bubble. A bubble 36 high puts
        // the next line at 40, right after the 4 px gap, and the max calls below keep the avatar
        // inside the row.
        double under = layout->bubble ? layout->bubble->bottom() : y;
        if (row.voiceText && layout->bubble) {
            // Under the bubble's column, on the bubble's side.
            const double column = std::max(1.0, width - 2 * kChatRowInset - 96);
            const ChatRowTextBlock voice =
                chatRowText(*row.voiceText, style.small, column, 0, row.mine ? Qt::AlignRight : Qt::AlignLeft);
            const double x = row.mine ? width - kChatRowInset - 48 - voice.size.width() : kChatRowInset + 48;
            const double top = under + 4;
            block.addText(voice, QPointF(x, top), style.textSecondary,
                          (row.voiceTextLoading ? QStringLiteral("chatVoiceTextLoading-")
                                                : QStringLiteral("chatVoiceText-")) +
                              id);
            // Moves the read label below the voice text; without one, the label sits directly
            // under the bubble.
            under = top + voice.size.height();
            y = std::max(y, under);
        }
        if (row.readLabel && layout->bubble) {
            const ChatRowTextBlock read = chatRowText(*row.readLabel, style.small, width, 1);
            const double x = row.mine ? width - kChatRowInset - 48 - read.size.width() : kChatRowInset + 48;
            const double top = under + 4;
            block.addText(read, QPointF(x, top), style.textHint, QStringLiteral("chatRead-") + id);
            y = std::max(y, top + read.size.height());
        }
        y += 13;
        break;
    }
    }
    if (row.flash || row.pinHighlight) {
        QColor tint = style.accent;
        tint.setAlphaF(0.16f);
        // Goes into the layout ahead of the block's boxes, so the tint lies beneath the bubble and
        // avatar instead of colouring them. When both highlights are set there is one tint, and
        // the part is named after the flash.
        layout->boxes.append(ChatRowBox{QRectF(0, 0, width, y), 0, tint, false});
        block.addPart(row.flash ? QStringLiteral("chatQuoteHighlight") : QStringLiteral("chatPinHighlight"),
                      QRectF(0, 0, width, y));
    }
    block.moveInto(*layout, QPointF(0, 0));
    // Rounded up so that the row takes whole pixels and its last line is not cut.
    layout->height = std::ceil(y);
    return layout;
}

} // namespace orvane
