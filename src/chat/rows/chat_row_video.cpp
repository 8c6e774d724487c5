/*
 * Builds a video message's bubble as a ChatRowBlock: boxes, paths, text, named parts and hit
 * areas, with no painting done here. chatRowVideoBody() first gets the frame from
 * chatVideoBubbleFrame(), then adds the poster area, the overlay that fits the send status, the
 * captions and the fullscreen button, and last a failure line under the frame. The message status
 * decides which controls exist, while the media state decides on poster, spinner and poster
 * failure. The outline helpers scale with the square box they are given.
 */
#include "chat/rows/chat_row_video.h"

#include "chat/rows/chat_row_style.h"
#include "media/media_labels.h"

#include <algorithm>

namespace orvane {
namespace {

const QColor kVideoVeil(0, 0, 0, 110);
const QColor kVideoLightVeil(0, 0, 0, 40);

// A white caption on translucent black with 4-pixel corners ("未转码", the duration), its
// top-left at `at`, or its top-right when `fromRight`.
void chatVideoCaption(ChatRowBlock &block, const QString &text, QPointF at, bool fromRight, bool fromBottom,
                      const QString &key, double room)
{
    QFont font;
    font.setPixelSize(10);
    // The 8 taken off the room is the caption's side padding, 4 on each side; longer text is cut
    // to one line.
    const ChatRowTextBlock line = chatRowText(text, font, std::max(1.0, room - 8), 1);
    const QSizeF size(line.size.width() + 8, line.size.height() + 4);
    // With fromRight or fromBottom, `at` names that edge of the tag, so the tag grows leftwards or
    // upwards from it.
    const QPointF corner(fromRight ? at.x() - size.width() : at.x(), fromBottom ? at.y() - size.height() : at.y());
    const QRectF tag(corner, size);
    block.pieces.boxes.append(ChatRowBox{tag, 4, kVideoVeil, false});
    block.addText(line, tag.topLeft() + QPointF(4, 2), QColor(Qt::white), key);
    // The same key names both the text and its background tag.
    block.addPart(key, tag);
}

} // namespace

media::MediaFrame chatVideoBubbleFrame(const std::optional<ChatMedia> &media, double columnWidth, double windowHeight,
                                       double maxWidth)
{
    // A missing media record or a missing dimension is passed on as 0, which stands for an unknown
    // size.
    const double width = media ? media->width.value_or(0) : 0;
    const double height = media ? media->height.value_or(0) : 0;
    return media::clampMediaFrame(media::videoFrameSize(width, height, columnWidth, windowHeight), maxWidth);
}

// The points are fractions of the box width, so the mark scales with it. In a 40-pixel box at the
// origin they are (14.4, 10.4), (30.4, 20) and (14.4, 29.6).
QPainterPath chatVideoPlayPath(const QRectF &box)
{
    const double s = box.width();
    QPainterPath path;
    path.moveTo(box.left() + 0.36 * s, box.top() + 0.26 * s);
    path.lineTo(box.left() + 0.76 * s, box.top() + 0.5 * s);
    path.lineTo(box.left() + 0.36 * s, box.top() + 0.74 * s);
    path.closeSubpath();
    return path;
}

// Works in fractions of the box side, from lo to hi, with arms of a quarter of the side. In a
// 20-pixel box the corners sit at 3 and 17 and each arm is 5 long. The four strokes stay open, so
// the path is meant to be stroked, not filled.
QPainterPath chatVideoFullscreenPath(const QRectF &box)
{
    const double s = box.width();
    const double a = 0.15 * s;
    const double b = 0.4 * s;
    const auto at = [&box, s](double x, double y) { return QPointF(box.left() + x * s, box.top() + y * s); };
    QPainterPath path;
    const double arm = (b - a) / s;
    const double lo = a / s;
    const double hi = 1 - lo;
    // Four corners, each an arm along both edges.
    path.moveTo(at(lo, lo + arm));
    path.lineTo(at(lo, lo));
    path.lineTo(at(lo + arm, lo));
    path.moveTo(at(hi - arm, lo));
    path.lineTo(at(hi, lo));
    path.lineTo(at(hi, lo + arm));
    path.moveTo(at(hi, hi - arm));
    path.lineTo(at(hi, hi));
    path.lineTo(at(hi - arm, hi));
    path.moveTo(at(lo + arm, hi));
    path.lineTo(at(lo, hi));
    path.lineTo(at(lo, hi - arm));
    return path;
}

ChatRowBlock chatRowVideoBody(const ChatRowItem &row, double maxWidth, double columnWidth, const ChatRowStyle &style,
                              const ChatRowMediaState &state)
{
    // The row must carry a message: it is dereferenced without a check.
    const ChatMessage &message = *row.message;
    const QString id = row.keyId();
    // An unknown window height is reckoned as 800, so the frame can still be sized.
    const double windowHeight = style.windowHeight > 0 ? style.windowHeight : 800;
    const media::MediaFrame frame = chatVideoBubbleFrame(message.media, columnWidth, windowHeight, maxWidth);
    // At least one pixel each way, since the marks and captions below are placed and scaled by
    // this box.
    const QRectF box(0, 0, std::max(1.0, frame.width), std::max(1.0, frame.height));
    const bool pending = message.status == QLatin1String("pending");
    const bool failedSend = message.status == QLatin1String("failed");
    // A status other than pending or failed counts as playable.
    const bool playable = !pending && !failedSend;

    ChatRowBlock block;
    // The poster area: the placeholder, the poster over it once there is one.
    block.pieces.boxes.append(ChatRowBox{box, 8, style.neutralFill, false});
    // The part is added whether or not a poster is there; its name tells a failed poster from one
    // that has not failed.
    block.addPart((state.failed ? QStringLiteral("chatVideoPosterFallback-") : QStringLiteral("chatVideoPosterLoading-")) +
                      id,
                  box);
    if (state.hasPicture) {
        block.pieces.picture = box;
        block.pieces.pictureKey = kChatVideoPictureScheme + message.clientMsgId;
        block.pieces.pictureCropped = false;
        block.pieces.pictureLayer = 1;
    }
    if (state.busy) {
        // The spinner shrinks with a frame smaller than its usual 28 pixels, so it stays inside.
        const double side = std::min(kChatVideoSpinnerSide, std::min(box.width(), box.height()));
        const QRectF ring(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        block.pieces.arcs.append(ChatRowArc{ring, -1, style.textHint, 2});
        block.addPart(QStringLiteral("chatVideoPosterSpinner-") + id, ring);
    }

    if (pending) {
        chatRowUploadOverlay(block, row, box, style);
        block.addPart(QStringLiteral("chatUploadProgress-") + id, box);
        // The processing label belongs to the upload, so it appears just while the message is
        // pending; 8 pixels stay free on each side and below.
        if (message.videoProcessing) {
            const ChatRowTextBlock label =
                chatRowText(QStringLiteral("正在处理视频…"), style.footer, std::max(1.0, box.width() - 16), 1);
            block.addText(label,
                          QPointF((box.width() - label.size.width()) / 2, box.bottom() - label.size.height() - 8),
                          QColor(Qt::white), QStringLiteral("chatVideoProcessing-") + id);
        }
    } else if (!failedSend) {
        // The light veil over the whole frame sets off the white play mark from a bright poster.
        block.pieces.boxes.append(ChatRowBox{box, 8, kVideoLightVeil, false});
        const double side = std::min(kChatVideoPlaySide, std::min(box.width(), box.height()));
        const QRectF mark(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        // A radius of half the side turns the square into a disc.
        block.pieces.boxes.append(ChatRowBox{mark, side / 2, kVideoVeil, true});
        block.pieces.paths.append(ChatRowPath{chatVideoPlayPath(mark), QColor(Qt::white), 0});
        block.pieces.paths.append(ChatRowPath{[&mark] {
                                                  QPainterPath ring;
                                                  // The stroke is 2 wide and centred on its path, so
                                                  // pulling the ring in by 1 keeps its outer edge on
                                                  // the rim of the disc.
                                                  ring.addEllipse(mark.adjusted(1, 1, -1, -1));
                                                  return ring;
                                              }(),
                                              QColor(Qt::white), 2});
        // The hit area is the mark itself; the rest of the frame has its own hit further down.
        block.pieces.hits.append(ChatRowHit{ChatRowControl::media, QStringLiteral("chatAvPlay-") + id, mark, true});
    }
    if (message.videoUntranscoded)
        chatVideoCaption(block, QStringLiteral("未转码"), QPointF(kChatVideoInset, kChatVideoInset), false, false,
                         QStringLiteral("chatVideoUntranscoded-") + id, box.width());
    // A pending video shows no duration, but a failed one does. A message without media or
    // duration counts as 0 seconds.
    if (!pending) {
        const int seconds = message.media ? message.media->dur.value_or(0) : 0;
        chatVideoCaption(block, media::formatDurationSeconds(seconds),
                         QPointF(box.right() - kChatVideoInset, box.bottom() - kChatVideoInset), true, true,
                         QStringLiteral("chatVideoDuration-") + id, box.width());
    }
    if (playable) {
        // Placed in the top right corner by its left edge: in a frame 200 wide it starts at 200 -
        // 4 - 32 = 164 and ends at 196, 4 short of the edge.
        const QRectF button(box.right() - kChatVideoInset - kChatVideoFullscreenSide, kChatVideoInset,
                            kChatVideoFullscreenSide, kChatVideoFullscreenSide);
        block.pieces.boxes.append(ChatRowBox{button, kChatVideoFullscreenSide / 2, kVideoVeil, true});
        // The 20-pixel icon is centred in the 32-pixel button, leaving 6 around it.
        const QRectF icon(button.center() - QPointF(10, 10), QSizeF(20, 20));
        block.pieces.paths.append(ChatRowPath{chatVideoFullscreenPath(icon), QColor(Qt::white), 1.8});
        block.pieces.hits.append(ChatRowHit{ChatRowControl::media, QStringLiteral("chatAvFullscreen-") + id, button,
                                             true, QStringLiteral("全屏")});
    }
    // The frame's own tap comes after the controls that sit on it; a video still going out,
    // or failed to, opens nothing.
    block.pieces.hits.append(ChatRowHit{ChatRowControl::media, QStringLiteral("chatVideo-") + id, box, playable});

    // From here y is the bottom edge of the content so far; a failure line adds its gap of 6 and
    // the height that chatRowMediaFailure() returns.
    double y = box.height();
    // The send failure comes first, and a failed send is not playable, so the two failure lines
    // cannot both appear. A failed send with no retry route gets no line.
    if (failedSend && chatRetryRouteOf(message) != ChatRetryRoute::none) {
        y += 6;
        y += chatRowMediaFailure(block, row, QStringLiteral("发送失败"), ChatRowControl::retry, {}, row.canRetry, y,
                                 box.width(), style);
    } else if (state.failed && playable) {
        y += 6;
        y += chatRowMediaFailure(block, row, QStringLiteral("无法加载封面"), ChatRowControl::media,
                                 QStringLiteral("chatVideoPosterRetry-") + id, true, y, box.width(), style);
    }
    // The block is as wide as the frame; its height takes in the failure line, if there is one.
    block.size = QSizeF(box.width(), y);
    return block;
}

} // namespace orvane
