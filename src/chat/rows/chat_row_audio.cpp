/*
 * Lays out a voice bubble as a block of paint pieces and hit areas measured from its own top left
 * corner. The tap target comes first, with mark, label and wave shrunk by one common scale; below
 * it a running y stacks the playback failure, the upload bar and the send failure as the state
 * calls for them. Nothing is painted here: playback state comes in with the call, and the finished
 * block carries the size its caller needs to place it.
 */
#include "chat/rows/chat_row_audio.h"

#include "chat/rows/chat_audio_wave.h"
#include "chat/rows/chat_row_style.h"
#include "media/media_geometry.h"

#include <algorithm>
#include <cmath>

namespace orvane {

int chatAudioClipSeconds(const ChatMessage &message)
{
    // A negative duration is raised to 0, so width, label and progress never see one.
    return message.media && message.media->dur ? std::max(0, *message.media->dur) : 0;
}

QPainterPath chatAudioGlyphPath(char16_t glyph, const QRectF &box)
{
    QPainterPath path;
    const double s = box.width();
    // Maps fractions of the box to points. Both axes use the width, so the box has to be square:
    // in a 24 box at the origin, (0.8, 0.5) becomes (19.2, 12).
    const auto at = [&box, s](double x, double y) { return QPointF(box.left() + x * s, box.top() + y * s); };
    switch (glyph) {
    case ChatAudioGlyph::kPlay:
        path.moveTo(at(0.3, 0.2));
        path.lineTo(at(0.8, 0.5));
        path.lineTo(at(0.3, 0.8));
        path.closeSubpath();
        break;
    case ChatAudioGlyph::kPause:
        path.addRoundedRect(QRectF(at(0.26, 0.2), at(0.42, 0.8)), 0.03 * s, 0.03 * s);
        path.addRoundedRect(QRectF(at(0.58, 0.2), at(0.74, 0.8)), 0.03 * s, 0.03 * s);
        break;
    case ChatAudioGlyph::kFailed:
        // A ring with an exclamation mark.
        path.addEllipse(QRectF(at(0.1, 0.1), at(0.9, 0.9)));
        path.moveTo(at(0.5, 0.28));
        path.lineTo(at(0.5, 0.56));
        // The dot is a stroke only a hundredth of the box long; the pen's width is what makes it
        // visible.
        path.moveTo(at(0.5, 0.72));
        path.lineTo(at(0.5, 0.73));
        break;
    case ChatAudioGlyph::kCancel:
        path.moveTo(at(0.25, 0.25));
        path.lineTo(at(0.75, 0.75));
        path.moveTo(at(0.75, 0.25));
        path.lineTo(at(0.25, 0.75));
        break;
    // An unknown mark gives an empty path, which draws nothing.
    default:
        break;
    }
    return path;
}

namespace {

// A failure line: the stroked mark, the text in the danger colour and "重试" under `key`.
double chatAudioFailureLine(ChatRowBlock &block, const QString &text, ChatRowControl control, const QString &key,
                            bool enabled, double y, double width, const ChatRowStyle &style)
{
    // The 60 kept free holds the mark's 20, a gap of 8 and 32 for the retry word. On a line of 168
    // the text may take 108, so the retry word starts at 136 at the latest.
    const ChatRowTextBlock failed = chatRowText(text, style.small, std::max(1.0, width - 60), 2);
    const ChatRowTextBlock retry = chatRowText(QStringLiteral("重试"), style.small, width, 1);
    // At least as high as the 16 pixel mark, which is centred in it when the text wraps to two
    // lines. The caller adds the returned height to its y.
    const double lineHeight = std::max(16.0, failed.size.height());
    block.pieces.paths.append(ChatRowPath{
        chatAudioGlyphPath(ChatAudioGlyph::kFailed, QRectF(0, y + (lineHeight - 16) / 2, 16, 16)), style.danger, 1.6});
    block.addText(failed, QPointF(20, y), style.danger);
    const QPointF at(20 + failed.size.width() + 8, y);
    block.addText(retry, at, enabled ? style.accent : style.textHint);
    // A disabled retry keeps its area, marked as not enabled and drawn in the hint colour. The
    // area reaches 4 pixels past the word on each side to be easier to hit.
    block.pieces.hits.append(ChatRowHit{control, key, QRectF(at, retry.size).adjusted(-4, -4, 4, 4), enabled});
    return lineHeight;
}

} // namespace

ChatRowBlock chatRowAudioBody(const ChatRowItem &row, double maxWidth, double columnWidth, const ChatRowStyle &style,
                              const ChatRowMediaState &state)
{
    const ChatMessage &message = *row.message;
    const QString id = row.keyId();
    const int clip = chatAudioClipSeconds(message);
    const bool pending = message.status == QLatin1String("pending");
    const bool failedSend = message.status == QLatin1String("failed");
    // At least 1, so that the scale worked out from it below stays above zero.
    const double width =
        std::max(1.0, media::clampMediaWidth(media::audioBubbleWidth(clip, columnWidth), maxWidth));
    // The lines under the tap target keep a readable width even under a short clip.
    const double lineWidth = std::max(width, std::min(maxWidth, kChatAudioRowMinWidth));

    ChatRowBlock block;
    const QRectF target(0, 0, width, kChatAudioTapHeight);
    // The row is laid out at least 168 wide and shrunk, from the left, to the bubble.
    const double rowWidth = std::max(width, kChatAudioRowMinWidth);
    // Never above 1. A bubble 84 wide is laid out at 168 and gets 0.5, so its play mark is 12
    // wide; one 200 wide is laid out at 200 and keeps full size.
    const double scale = width / rowWidth;
    const double rowHeight = (state.busy ? 28.0 : 24.0) * scale;
    const double top = (kChatAudioTapHeight - rowHeight) / 2;
    double x = 0;
    // The loading ring is 28 wide where the mark is 24, so the label starts 4 scaled pixels
    // further right while busy.
    if (state.busy) {
        const double side = 28 * scale;
        block.pieces.arcs.append(ChatRowArc{QRectF(0, top, side, side), -1, style.accent, 2 * scale});
        block.addPart(QStringLiteral("chatAudioLoading-") + id, QRectF(0, top, side, side));
        x = side;
    } else {
        const double side = 24 * scale;
        const QRectF glyph(0, (kChatAudioTapHeight - side) / 2, side, side);
        // While playing the accent colour wins on both sides of the chat; otherwise the mark
        // follows the colour of the bubble's text. The 0 below stands where stroked marks give
        // their line width, as play and pause are filled.
        const QColor colour = state.playing ? style.accent : row.mine ? style.ownText : style.textPrimary;
        block.pieces.paths.append(ChatRowPath{
            chatAudioGlyphPath(state.playing ? ChatAudioGlyph::kPause : ChatAudioGlyph::kPlay, glyph), colour, 0});
        block.addPart((state.playing ? QStringLiteral("chatAudioPause-") : QStringLiteral("chatAudioPlayGlyph-")) + id,
                      glyph);
        x = side;
    }
    x += 8 * scale;
    const double waveWidth = AudioWave::kWidth * scale;
    const double waveHeight = AudioWave::kHeight * scale;
    QFont labelFont = style.body;
    // QFont takes only pixel sizes above zero, hence the floor of 1. At scale 0.5 the label is 6
    // pixels high.
    labelFont.setPixelSize(std::max(1, int(std::lround(12 * scale))));
    // The label gets what lies between the mark and the wave: at 168 wide, 168 - 24 - 8 - 28 =
    // 108.
    const ChatRowTextBlock label = chatRowText(chatAudioLabel(state.playing, state.elapsedMs, clip), labelFont,
                                               std::max(1.0, width - x - waveWidth), 1);
    block.addText(label, QPointF(x, (kChatAudioTapHeight - label.size.height()) / 2),
                  row.mine ? style.ownText : style.textPrimary, QStringLiteral("chatAudioLabel-") + id);

    const QRectF wave(width - waveWidth, (kChatAudioTapHeight - waveHeight) / 2, waveWidth, waveHeight);
    const double progress = chatAudioProgress(state.elapsedMs, clip);
    // With a phase of -1 the progress decides: a clip paused at 0.4 lights the first arc, which
    // needs a third, but not the second, which needs two thirds.
    const QList<VoiceArc> arcs = VoiceArcPainter::arcs(state.wavePhase, progress, wave.size());
    for (const VoiceArc &arc : arcs) {
        QPainterPath path;
        // The circles are measured from the wave's own corner, so they are shifted to its place at
        // the right edge. arcMoveTo has to come before arcTo, which would otherwise draw a line
        // from the path's origin to the arc.
        const QRectF circle = arc.circle.translated(wave.topLeft());
        path.arcMoveTo(circle, AudioWave::kStartDegrees);
        path.arcTo(circle, AudioWave::kStartDegrees, AudioWave::kSpanDegrees);
        block.pieces.paths.append(
            ChatRowPath{path, arc.lit ? style.accent : style.textHint, std::max(0.5, AudioWave::kStroke * scale)});
    }
    block.addPart(QStringLiteral("chatAudioWave-") + id, wave);
    block.addPart(QStringLiteral("chatAudioWidth-") + id, target);
    // A clip that is still going out, or failed to, cannot be played.
    block.pieces.hits.append(
        ChatRowHit{ChatRowControl::media, QStringLiteral("chatAvPlay-") + id, target, !pending && !failedSend});

    // From here y is the bottom of what is laid out so far. The block widens to lineWidth only
    // when a line is added below; the tap target keeps the clip's width.
    double y = kChatAudioTapHeight;
    double bodyWidth = width;
    if (state.playError) {
        y += 6;
        y += chatAudioFailureLine(block, *state.playError, ChatRowControl::media, QStringLiteral("chatAudioRetry-") + id,
                                  !pending && !failedSend, y, lineWidth, style);
        bodyWidth = lineWidth;
    }
    if (pending) {
        y += 8;
        // With cancel, 20 for the button and 8 for the gap come off the bar: a line of 168 leaves
        // 140. The line is then 20 high with the bar centred in it; without cancel it is only the
        // bar's 4.
        const double cancelSide = row.canCancel ? 20 : 0;
        const double barWidth = std::max(1.0, lineWidth - (row.canCancel ? cancelSide + 8 : 0));
        const double lineHeight = std::max(4.0, cancelSide);
        const QRectF track(0, y + (lineHeight - 4) / 2, barWidth, 4);
        block.pieces.boxes.append(ChatRowBox{track, 2, style.neutralFill, false});
        const std::optional<double> progressValue = message.uploadProgress;
        // No value and 0 both count as not begun. A value is clamped so that the fill cannot run
        // past the track: 0.5 on a track of 140 fills 70, and 1.2 fills 140.
        if (progressValue && *progressValue > 0) {
            block.pieces.boxes.append(ChatRowBox{
                QRectF(track.topLeft(), QSizeF(track.width() * std::clamp(*progressValue, 0.0, 1.0), 4)), 2,
                style.accent, false});
        } else {
            // Indeterminate: a sliver at the start says that the upload is under way.
            block.pieces.boxes.append(
                ChatRowBox{QRectF(track.topLeft(), QSizeF(track.width() * 0.25, 4)), 2, style.accent, false});
        }
        block.addPart(QStringLiteral("chatUploadProgress-") + id, track);
        if (row.canCancel) {
            const QRectF button(lineWidth - cancelSide, y, cancelSide, cancelSide);
            // The cross is drawn in the inner 16 pixels of the button, while the area that takes
            // the press is 28 wide.
            block.pieces.paths.append(ChatRowPath{chatAudioGlyphPath(ChatAudioGlyph::kCancel, button.adjusted(2, 2, -2, -2)),
                                                  style.textSecondary, 1.6});
            block.addHit(ChatRowControl::cancel, row, button.adjusted(-4, -4, 4, 4), true);
        }
        y += lineHeight;
        bodyWidth = lineWidth;
    }
    // Pending and failed are values of one status, so this line and the upload bar never appear
    // together, though either can follow a playback failure. When the row does not allow a retry,
    // the line stays and only its retry word is disabled.
    if (failedSend && chatRetryRouteOf(message) != ChatRetryRoute::none) {
        y += 6;
        y += chatAudioFailureLine(block, QStringLiteral("发送失败"), ChatRowControl::retry,
                                  chatRowControlKey(ChatRowControl::retry, row), row.canRetry, y, lineWidth, style);
        bodyWidth = lineWidth;
    }
    // With no lines below, this is just the tap target: the clip's width by 24.
    block.size = QSizeF(bodyWidth, y);
    return block;
}

} // namespace orvane
