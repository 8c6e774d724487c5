/*
 * Lays out what a chat bubble holds and picks the layout by the row's body kind. chatRowBody is
 * the entry point: it builds text and card bodies here and hands the other media to their own
 * functions. Each builder measures its texts first, then places boxes, texts and hit areas in a
 * ChatRowBlock whose origin is its top left, and sets the block's size last. Two helpers add to a
 * block that a media body has already started: one covers a frame with the upload state, the other
 * appends a failure line and returns the height it took.
 */
#include "chat/chat_quote.h"
#include "chat/media/chat_media_bodies.h"
#include "chat/rows/chat_row_audio.h"
#include "chat/rows/chat_row_block.h"
#include "chat/rows/chat_row_location.h"
#include "chat/rows/chat_row_style.h"
#include "chat/rows/chat_row_video.h"

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

QColor chatRowTint(QColor colour, double opacity)
{
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

// Stacks the quote, the body and the retry line downwards, with `y` as the running bottom edge.
// `width` ends as the widest of the three, so the block shrinks around short text.
ChatRowBlock chatRowTextBody(const ChatRowItem &row, double maxWidth, const ChatRowStyle &style)
{
    const ChatMessage &message = *row.message;
    ChatRowBlock block;
    double y = 0;
    double width = 0;
    if (message.quote) {
        const QString label = chatQuoteBlockLabel(*message.quote, row.quoteRecalled);
        // The 12 taken off the wrap width is the box's side padding, which the box adds back. A
        // label 30 high gives a box of 38, and the 4 below it starts the body at y 42.
        const ChatRowTextBlock text = chatRowText(label, style.small, maxWidth - 12, 2);
        const QRectF box(0, 0, text.size.width() + 12, text.size.height() + 8);
        block.pieces.boxes.append(ChatRowBox{box, 4, chatRowTint(style.textSecondary, 0.1), false});
        block.addText(text, QPointF(6, 4), style.textSecondary, QStringLiteral("chatQuoteBlockText-") + row.keyId());
        block.addHit(ChatRowControl::quote, row, box, true);
        y = box.height() + 4;
        width = box.width();
    }
    // The mention ranges are applied to this string, so they must be counted in it and not in the
    // message body when the two differ.
    const QString shown = row.shownText.value_or(message.body);
    const bool tinted = !row.mentionRanges.isEmpty();
    const ChatRowTextBlock body = tinted ? chatRowTintedText(shown, style.body, maxWidth, row.mentionRanges, style.link)
                                         : chatRowText(shown, style.body, maxWidth);
    block.addText(body, QPointF(0, y), row.mine ? style.ownText : style.peerText,
                  (tinted ? QStringLiteral("chatMention-") : QStringLiteral("chatMentionShown-")) + row.keyId());
    y += body.size.height();
    width = std::max(width, body.size.width());
    if (message.status == QLatin1String("failed")) {
        const ChatRowTextBlock retry = chatRowText(QStringLiteral("失败，点此重试"), style.small, maxWidth, 1);
        y += 4;
        block.addText(retry, QPointF(0, y), row.canRetry ? style.danger : style.textHint);
        // The hit is added even when retrying is off. ChatRowDelegate::editorEvent drops a primary
        // click on a disabled control but can still open the bubble's menu from it.
        block.addHit(ChatRowControl::retry, row, QRectF(QPointF(0, y), retry.size), row.canRetry);
        y += retry.size.height();
        width = std::max(width, retry.size.width());
    }
    block.size = QSizeF(width, y);
    return block;
}

// Builds a contact or team card: title and subtitle on the left, avatar on the right, and a footer
// below whichever of the two reaches lower.
ChatRowBlock chatRowCardBody(const ChatRowItem &row, double maxWidth, double columnWidth, const ChatRowStyle &style)
{
    const ChatMessage &message = *row.message;
    // Without card data the kind is read from a marker in the body. The title falls back to the
    // generic word for the kind, both then and when the name is blank, so it is not empty further
    // down.
    const bool team = message.card ? message.card->isTeam() : message.body.contains(QStringLiteral("群卡片"));
    const QString name = message.card ? message.card->name.value_or(QString()).trimmed() : QString();
    const QString title = !name.isEmpty() ? name : team ? QStringLiteral("群聊") : QStringLiteral("联系人");
    // A column of 300 gives 216; a contact's avatar is then 52 and its text gets 216 - 52 - 8 =
    // 156. A column of 400 would give 288 and is held to 260. maxWidth is applied last, so it can
    // push the card below 180.
    const double width = std::min(maxWidth, std::clamp(0.72 * columnWidth, 180.0, 260.0));
    const double avatarSide = team ? 40 : std::round(0.24 * width);
    const double textWidth = std::max(1.0, width - avatarSide - 8);

    ChatRowBlock block;
    const ChatRowTextBlock titleText = chatRowText(title, style.title, textWidth, 2);
    const ChatRowTextBlock subtitle =
        chatRowText(team ? QStringLiteral("群名片") : QStringLiteral("联系人名片"), style.small, textWidth, 2);
    block.addText(titleText, QPointF(0, 0), style.textPrimary, QStringLiteral("chatCardTitle-") + row.keyId());
    block.addText(subtitle, QPointF(0, titleText.size.height()), style.textSecondary);
    const QRectF avatar(width - avatarSide, 0, avatarSide, avatarSide);
    // This is filled only for a team that has card data, so a non-empty id also guarantees the
    // message.card dereferenced below.
    const QString teamId = message.card && team ? message.card->teamId.value_or(QString()).trimmed() : QString();
    if (!teamId.isEmpty()) {
        // The team's own avatar, with its members' faces once the page has fetched the team.
        block.pieces.teamCard = ChatRowTeamCard{avatar, teamId, title, message.card->avatar};
        block.addPart(QStringLiteral("teamCardAvatar-") + teamId, avatar);
    } else {
        // Contacts, and teams without an id, get a plain box with the first character of the title
        // centred in it.
        block.pieces.boxes.append(ChatRowBox{avatar, team ? 8.0 : avatarSide / 5, style.accent, false});
        const ChatRowTextBlock letter = chatRowText(title.left(1), style.body, avatarSide);
        block.addText(letter, avatar.center() - QPointF(letter.size.width() / 2, letter.size.height() / 2),
                      style.onAccent);
    }

    double y = std::max(titleText.size.height() + subtitle.size.height(), avatarSide) + 8;
    // The icon is 12 high and starts 2 down, which centres it in the 16 that the footer takes at
    // the least.
    const QRectF icon(0, y + 2, 12, 12);
    block.pieces.boxes.append(ChatRowBox{icon, team ? 3.0 : 6.0, style.textSecondary, false});
    const ChatRowTextBlock footer =
        chatRowText(team ? QStringLiteral("群聊") : QStringLiteral("联系人"), style.footer, width - 16, 1);
    block.addText(footer, QPointF(16, y), style.textSecondary);
    double footerHeight = std::max(16.0, footer.size.height());
    if (!team) {
        const ChatRowTextBlock profile = chatRowText(QStringLiteral("查看资料"), style.footer, width, 1);
        const QPointF at(width - profile.size.width(), y);
        block.addText(profile, at, style.accent);
        // The area reaches 4 beyond the text on each side, which makes the short link easier to
        // hit.
        block.addHit(ChatRowControl::cardProfile, row, QRectF(at, profile.size).adjusted(-4, -4, 4, 4),
                     row.canOpenCard);
        footerHeight = std::max(footerHeight, profile.size.height());
    }
    block.size = QSizeF(width, y + footerHeight);
    // Added last because it needs the final size. It also covers the profile link's area, so a
    // point there lies in both hits and the layout's lookup decides between them.
    block.addHit(ChatRowControl::openCard, row, QRectF(QPointF(0, 0), block.size), row.canOpenCard);
    return block;
}

} // namespace

// The upload overlay over a media frame: a ring (a spinner before any progress), the
// percentage, cancel.
void chatRowUploadOverlay(ChatRowBlock &block, const ChatRowItem &row, const QRectF &frame, const ChatRowStyle &style)
{
    // Positions are worked out from the frame's size alone, so the frame has to start at the
    // block's origin for the ring and texts to land on it.
    const ChatMessage &message = *row.message;
    const double width = frame.width();
    const double height = frame.height();
    const bool picture = height >= 100;
    // The upload overlay: a ring (a spinner before any progress), the percentage, cancel.
    block.pieces.boxes.append(ChatRowBox{frame, picture ? 8.0 : 6.0, QColor(0, 0, 0, 110), false});
    // Clamped so that an out-of-range value cannot overfill the ring: 0.456 reads 46% and 1.4
    // reads 100%.
    const double progress = std::clamp(message.uploadProgress.value_or(0.0), 0.0, 1.0);
    const double ring = height >= 100 ? 36 : 24;
    const ChatRowTextBlock percent =
        chatRowText(QString::number(qRound(progress * 100)) + QLatin1Char('%'), style.footer, width, 2);
    const ChatRowTextBlock cancel = chatRowText(QStringLiteral("取消"), style.footer, width, 1);
    const bool tall = height >= 100;
    // From 100 high, ring, percentage and cancel are stacked and centred as one group. With 200 of
    // height and two texts of 16 the stack is 36 + 4 + 16 + 16 = 72 and starts at y 64. A lower
    // frame puts them side by side, so cancel adds nothing to the height there.
    const double stack = ring + 4 + percent.size.height() + (row.canCancel && tall ? cancel.size.height() : 0);
    double y = tall ? (height - stack) / 2 : (height - ring) / 2;
    const double x = tall ? (width - ring) / 2 : 12;
    // A missing or zero progress is passed as -1, which paintChatRow draws as the spinner arc
    // instead of an empty ring.
    block.pieces.arcs.append(ChatRowArc{QRectF(x, y, ring, ring),
                                        message.uploadProgress.value_or(0) > 0 ? progress : -1.0,
                                        QColor(Qt::white), 3});
    const QPointF percentAt = tall ? QPointF((width - percent.size.width()) / 2, y + ring + 4)
                                   : QPointF(x + ring + 8, (height - percent.size.height()) / 2);
    block.addText(percent, percentAt, QColor(Qt::white), QStringLiteral("chatUploadPercent-") + row.keyId());
    if (row.canCancel) {
        const QPointF at = tall ? QPointF((width - cancel.size.width()) / 2, percentAt.y() + percent.size.height())
                                : QPointF(width - cancel.size.width() - 12, (height - cancel.size.height()) / 2);
        block.addText(cancel, at, QColor(Qt::white));
        block.addHit(ChatRowControl::cancel, row, QRectF(at, cancel.size).adjusted(-6, -4, 6, 4), true);
    }
}

// A line under a media body: the mark, the text, and a "重试" that runs `control`.
double chatRowMediaFailure(ChatRowBlock &block, const ChatRowItem &row, const QString &text, ChatRowControl control,
                           const QString &key, bool enabled, double y, double width, const ChatRowStyle &style)
{
    // The 60 held back covers the mark's 20, the gap of 8 and 32 for the retry word, which follows
    // the end of the measured text and not the right edge.
    const ChatRowTextBlock failed = chatRowText(text, style.small, std::max(1.0, width - 60), 2);
    const ChatRowTextBlock retry = chatRowText(QStringLiteral("重试"), style.small, width, 1);
    block.pieces.boxes.append(ChatRowBox{QRectF(0, y + 1, 16, 16), 8, style.danger, true});
    block.addText(failed, QPointF(20, y), style.danger);
    const QPointF at(20 + failed.size.width() + 8, y);
    block.addText(retry, at, enabled ? style.accent : style.textHint);
    const QRectF hit = QRectF(at, retry.size).adjusted(-4, -4, 4, 4);
    // chatRowControlPrefix has no prefix for media, so the key cannot be built from the row and
    // the caller supplies it. The delegate later sends that key with mediaActivated.
    if (control == ChatRowControl::media)
        block.pieces.hits.append(ChatRowHit{control, key, hit, enabled});
    else
        block.addHit(control, row, hit, enabled);
    // Returns only the height used below `y` and leaves block.size alone, so the caller has to add
    // it. The least is 18 because the mark ends at y + 17.
    return std::max(18.0, failed.size.height());
}

// Chooses the builder by the row's kind; text needs neither the column width nor the media state.
ChatRowBlock chatRowBody(const ChatRowItem &row, double maxWidth, double columnWidth, const ChatRowStyle &style,
                         const ChatRowMediaState &media)
{
    switch (row.kind) {
    case ChatBodyKind::text:
        return chatRowTextBody(row, maxWidth, style);
    case ChatBodyKind::card:
        return chatRowCardBody(row, maxWidth, columnWidth, style);
    case ChatBodyKind::image:
        // The media state can ask for an image to be shown as a file, which changes the body but
        // not the row's kind.
        if (media.asFile)
            return chatRowFileBody(row, maxWidth, columnWidth, style, media);
        return chatRowImageBody(row, maxWidth, columnWidth, style, media);
    case ChatBodyKind::file:
        return chatRowFileBody(row, maxWidth, columnWidth, style, media);
    case ChatBodyKind::audio:
        return chatRowAudioBody(row, maxWidth, columnWidth, style, media);
    case ChatBodyKind::video:
        return chatRowVideoBody(row, maxWidth, columnWidth, style, media);
    case ChatBodyKind::location:
        return chatRowLocationBody(row, maxWidth, columnWidth, style, media);
    // Recalled messages and notices have no bubble body here, so they yield an empty block.
    case ChatBodyKind::recalled:
    case ChatBodyKind::notice:
        break;
    }
    return {};
}

} // namespace orvane
