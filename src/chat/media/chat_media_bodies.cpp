/*
 * Lays out the image bubble and the file card as blocks of boxes, arcs, texts, named parts and hit
 * areas, measured from the body's top left corner, with the size they take up. Both builders
 * combine two sources: the message tells how sending went, the media state how loading went. They
 * start no load and keep nothing between calls, so a changed state needs a new call. The picture
 * itself is just a slot with a key, filled when the block is painted. Height is a running y that
 * extra lines below the body push down.
 */
#include "chat/media/chat_media_bodies.h"

#include "chat/media/chat_file_card.h"
#include "chat/media/chat_image_frame.h"
#include "chat/rows/chat_row_style.h"
#include "media/media_geometry.h"
#include "media/media_labels.h"
#include "media/pictures/chat_image_display.h"

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

// The coloured square of a file's type, its mark in white, shrunk to fit a 4-pixel margin.
void chatRowFileBadge(ChatRowBlock &block, const QString &mark, QRectF square, const QColor &tone, const QString &key)
{
    block.pieces.boxes.append(ChatRowBox{square, std::min(0.2 * square.width(), 8.0), tone, false});
    QFont font;
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    ChatRowTextBlock text = chatRowText(mark, font, 1000, 1);
    // At least 1, so that a tiny square cannot make the scale below zero or negative.
    const double room = std::max(1.0, square.width() - 8);
    if (text.size.width() > room || text.size.height() > room) {
        // The tighter side decides. A mark 48 wide and 20 high in a square of 40 has room 32:
        // scale 2/3, so 14 becomes 9. It is measured again because centring needs the new size;
        // the floor of 5 may leave a long mark wider than the room.
        const double scale = std::min(room / text.size.width(), room / text.size.height());
        font.setPixelSize(std::max(5, int(14 * scale)));
        text = chatRowText(mark, font, 1000, 1);
    }
    block.addText(text, square.center() - QPointF(text.size.width() / 2, text.size.height() / 2), QColor(Qt::white),
                  key);
    block.addPart(key, square);
}

// A progress bar 4 pixels high: determinate above 0, else a short sliver that says "busy".
void chatRowBar(ChatRowBlock &block, QRectF track, std::optional<double> progress, const ChatRowStyle &style,
                const QString &key)
{
    block.pieces.boxes.append(ChatRowBox{track, 2, style.neutralFill, false});
    // Missing and zero progress both fill a quarter, 50 of a 200-pixel track; 0.6 fills 120, and
    // values above 1 stop at the track's end.
    const double fraction = progress && *progress > 0 ? std::clamp(*progress, 0.0, 1.0) : 0.25;
    block.pieces.boxes.append(
        ChatRowBox{QRectF(track.topLeft(), QSizeF(track.width() * fraction, track.height())), 2, style.accent, false});
    block.addPart(key, track);
}

} // namespace

// Needs a row with a message, which is read without a check. Overlays lie inside the frame and add
// no height; the send-failure line alone makes the block taller than the frame.
ChatRowBlock chatRowImageBody(const ChatRowItem &row, double maxWidth, double columnWidth, const ChatRowStyle &style,
                              const ChatRowMediaState &state)
{
    const ChatMessage &message = *row.message;
    const QString id = row.keyId();
    // A window height not yet known counts as 800, so the frame is still worked out from a usable
    // height.
    const double windowHeight = style.windowHeight > 0 ? style.windowHeight : 800;
    const media::MediaFrame frame = chatImageBubbleFrame(message.media, columnWidth, windowHeight, maxWidth);
    const QRectF box(0, 0, std::max(1.0, frame.width), std::max(1.0, frame.height));
    const bool pending = message.status == QLatin1String("pending");
    const bool failedSend = message.status == QLatin1String("failed");
    const bool hasBytes = message.localPreview && !message.localPreview->isEmpty();
    ChatRowBlock block;
    block.pieces.boxes.append(ChatRowBox{box, 8, style.neutralFill, false});
    block.pieces.picture = box;
    // Must keep the scheme that ChatMediaRows strips to find the message, and the client id it
    // files messages under; the part names use the row's key id instead.
    block.pieces.pictureKey = QStringLiteral("chatimage:") + message.clientMsgId;
    block.pieces.pictureCropped = frame.cropped;
    block.pieces.pictureLayer = 1;

    // Preview bytes carried by the message can still be shown, so a failed load does not cover
    // them.
    const bool loadFailed = state.failed && !hasBytes;
    if (loadFailed) {
        const ChatRowTextBlock text = chatRowText(QStringLiteral("加载失败"), style.small, box.width() - 8, 1);
        const ChatRowTextBlock retry = chatRowText(QStringLiteral("重试"), style.small, box.width() - 8, 1);
        // Centres both lines and the 4-pixel gap as one group: with a frame 120 high and lines of
        // 16, the first starts at 42 and the second at 62.
        const double top = (box.height() - text.size.height() - retry.size.height() - 4) / 2;
        block.addText(text, QPointF((box.width() - text.size.width()) / 2, top), style.textSecondary);
        block.addText(retry, QPointF((box.width() - retry.size.width()) / 2, top + text.size.height() + 4),
                      style.accent);
        block.pieces.hits.append(ChatRowHit{ChatRowControl::media, QStringLiteral("chatImageRetry-") + id, box, true});
    } else if (!state.hasPicture && state.busy) {
        // At most 28 across, less in a small frame to leave 4 pixels on each side: a frame 30 high
        // gets a ring of 22.
        const double ring = std::min(28.0, std::min(box.width(), box.height()) - 8);
        // -1 stands for progress that is missing or still zero; known values are held to 1.
        const double fraction = state.progress && *state.progress > 0 ? std::clamp(*state.progress, 0.0, 1.0) : -1;
        const QRectF arc(box.center() - QPointF(ring / 2, ring / 2), QSizeF(ring, ring));
        block.pieces.arcs.append(ChatRowArc{arc, fraction, style.textHint, 3});
        block.addPart(QStringLiteral("chatImageSkeleton-") + id, box);
        block.addPart(QStringLiteral("chatImageProgress-") + id, arc);
    }
    // The strip says the frame shows only the top of a tall picture.
    const bool openable = !pending && media::chatImageCanPreview(message);
    // Offered under the same conditions that let a tap open the preview, so the strip does not
    // promise what the tap would refuse.
    if (frame.cropped && openable && !failedSend && !loadFailed) {
        const ChatRowTextBlock strip = chatRowText(QStringLiteral("查看原图"), style.footer, box.width(), 1);
        const double h = strip.size.height() + 6;
        const QRectF band(0, box.height() - h, box.width(), h);
        block.pieces.boxes.append(ChatRowBox{band, 0, QColor(0, 0, 0, 96), false});
        block.addText(strip, QPointF((box.width() - strip.size.width()) / 2, band.top() + 3), QColor(Qt::white),
                      QStringLiteral("chatImageOriginal-") + id);
        block.addPart(QStringLiteral("chatImageOriginal-") + id, band);
    }
    if (pending)
        chatRowUploadOverlay(block, row, box, style);
    // A failed load already has the retry area over the whole box, so this one is left out. While
    // pending or after a failed send the area stays, but switched off.
    if (!loadFailed)
        block.pieces.hits.append(
            ChatRowHit{ChatRowControl::media, QStringLiteral("chatImage-") + id, box, openable && !failedSend});
    double y = box.height();
    // A failed message without a retry route gets no line, and the block ends at the frame.
    if (failedSend && chatRetryRouteOf(message) != ChatRetryRoute::none) {
        y += 6;
        y += chatRowMediaFailure(block, row, QStringLiteral("发送失败"), ChatRowControl::retry, {}, row.canRetry, y,
                                 box.width(), style);
    }
    block.size = QSizeF(box.width(), y);
    return block;
}

ChatRowBlock chatRowFileBody(const ChatRowItem &row, double maxWidth, double columnWidth, const ChatRowStyle &style,
                             const ChatRowMediaState &state)
{
    const ChatMessage &message = *row.message;
    const QString id = row.keyId();
    const ChatFileCardView card =
        chatFileCardView(message, ChatFileCardState{false, state.busy, state.failed, state.progress});
    // The badge takes 16% of the card and the text the rest less an 8-pixel gap: a card 250 wide
    // has a badge of 40 and text of 202.
    const double width = media::clampMediaWidth(media::mediaCardWidth(columnWidth), maxWidth);
    const double side = std::round(0.16 * width);
    const double textWidth = std::max(1.0, width - side - 8);

    ChatRowBlock block;
    QFont titleFont = style.body;
    titleFont.setPixelSize(14);
    titleFont.setWeight(QFont::Medium);
    QFont smallFont = style.small;
    smallFont.setPixelSize(10);
    const ChatRowTextBlock title = chatRowText(card.title, titleFont, textWidth, 2);
    block.addText(title, QPointF(0, 0), row.mine ? style.ownText : style.peerText,
                  QStringLiteral("chatFileTitle-") + id);
    double y = title.size.height();
    if (!card.failed) {
        const ChatRowTextBlock size = chatRowText(media::formatByteSize(card.size), smallFont, textWidth, 1);
        block.addText(size, QPointF(0, y + 2), style.textSecondary, QStringLiteral("chatFileSize-") + id);
        y += 2 + size.size.height();
    }
    if (card.busy && card.percent) {
        const ChatRowTextBlock percent =
            chatRowText(QString::number(*card.percent) + QLatin1Char('%'), smallFont, textWidth, 1);
        block.addText(percent, QPointF(0, y), style.accent, QStringLiteral("chatFilePercent-") + id);
        y += percent.size.height();
    }
    const QRectF badge(width - side, 0, side, side);
    chatRowFileBadge(block, card.mark, badge, fileToneColor({style.link, style.textPrimary, style.textSecondary}, card.tone),
                     QStringLiteral("chatFileIcon-") + id);
    // What follows must clear both columns: text 34 high beside a badge of 40 continues at 40.
    y = std::max(y, side);

    if (card.pending) {
        y += 8;
        const ChatRowTextBlock cancel = chatRowText(QStringLiteral("取消"), style.footer, width, 1);
        const double barWidth = row.canCancel ? width - cancel.size.width() - 8 : width;
        // An upload's progress comes with the message, a download's with the media state. Zero is
        // passed on as unknown.
        const std::optional<double> progress =
            message.uploadProgress && *message.uploadProgress > 0 ? message.uploadProgress : std::nullopt;
        // The bar is centred on the cancel word's line: a word 16 high puts it 6 pixels down.
        // Without the word, the line is just the bar's 4 pixels.
        const double lineHeight = std::max(4.0, row.canCancel ? cancel.size.height() : 4.0);
        chatRowBar(block, QRectF(0, y + (lineHeight - 4) / 2, barWidth, 4), progress, style,
                   QStringLiteral("chatUploadProgress-") + id);
        if (row.canCancel) {
            const QPointF at(width - cancel.size.width(), y);
            block.addText(cancel, at, style.textSecondary);
            block.addHit(ChatRowControl::cancel, row, QRectF(at, cancel.size).adjusted(-4, -4, 4, 4), true);
        }
        y += lineHeight;
    } else if (state.busy) {
        y += 8;
        chatRowBar(block, QRectF(0, y, width, 4), state.progress, style, QStringLiteral("chatFileDownload-") + id);
        y += 4;
    }
    // Excludes a failed send, which the next block handles, so a card never shows both failure
    // lines. This retry is a media control: its key makes ChatMediaRows open the file again.
    if (state.failed && !card.pending && !card.failed) {
        y += 6;
        y += chatRowMediaFailure(block, row, QStringLiteral("下载失败"), ChatRowControl::media,
                                 QStringLiteral("chatFileRetry-") + id, true, y, width, style);
    }
    if (card.failed && chatRetryRouteOf(message) != ChatRetryRoute::none) {
        y += 6;
        y += chatRowMediaFailure(block, row, QStringLiteral("发送失败"), ChatRowControl::retry, {}, row.canRetry, y,
                                 width, style);
    }
    // Taken before the save button is added, so a tap on that button's line is not a tap on the
    // card. The 8-pixel gap keeps the button's area, enlarged by 4, clear of it.
    const QRectF cardRect(0, 0, width, y);
    if (!card.pending && row.canSaveAs) {
        // A compact text button, its hit area a little larger than the word.
        y += 8;
        const ChatRowTextBlock save = chatRowText(QStringLiteral("另存为"), style.small, width, 1);
        const QPointF at(0, y);
        block.addText(save, at, style.accent, QStringLiteral("chatFileSave-") + id);
        block.addHit(ChatRowControl::saveAs, row, QRectF(at, save.size).adjusted(-4, -4, 4, 4), true);
        y += save.size.height();
    }
    block.size = QSizeF(width, y);
    // The card's own tap target comes after its inner controls, which sit on top of it.
    block.pieces.hits.append(ChatRowHit{ChatRowControl::media, QStringLiteral("chatFileCard-") + id, cardRect,
                                        card.canOpen && !state.busy});
    return block;
}

} // namespace orvane
