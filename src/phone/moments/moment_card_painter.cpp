/*
 * Draws a moment card from a finished layout, without working out any positions of the main parts
 * itself. paintMomentCard goes from background and avatar through text, tiles and action row to
 * the social box and the divider, with small helpers for tiles, heart and bubble. Pictures are
 * asked from the tile cache while painting; one that isn't there yet gets a substitute, so the
 * owner has to repaint once it arrives. The helpers leave pen, brush or font changed, which is why
 * each step sets its own before drawing.
 */
#include "phone/moments/moment_card_painter.h"

#include "media/pictures/avatar_tiers.h"
#include "social/moment_tile_cache.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace orvane {
namespace {

// Mark and text hang on the tile's middle: in a tile 102 high the centre is at 50, so the mark
// covers 32 to 46 and the text starts at 50.
void momentPlaceholder(QPainter &painter, const QRect &rect, const SkinPalette &colours, const QFont &font,
                       const QString &text)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), 4, 4);
    painter.fillPath(path, colours.neutralFill);
    // A small picture mark above the text.
    const QRectF mark(rect.center().x() - 9, rect.center().y() - 18, 18, 14);
    painter.setPen(QPen(colours.textHint, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(mark, 2, 2);
    painter.setFont(font);
    painter.drawText(QRect(rect.left(), rect.center().y(), rect.width(), 20), Qt::AlignHCenter | Qt::AlignTop, text);
}

// Goes through the cases in order: no address, picture at hand, failed load, and otherwise a ring
// for a picture still awaited. With no tile cache the ring is what shows.
void momentTile(QPainter &painter, const QRect &rect, const QString &source, const MomentCardPaint &paint,
                const SkinPalette &colours, const QFont &small)
{
    if (source.isEmpty()) {
        momentPlaceholder(painter, rect, colours, small, QStringLiteral("无图片"));
        return;
    }
    const QString url = paint.absolute ? paint.absolute(source) : source;
    // The same address and size go to both image() and state(), so the state asked for below
    // belongs to this very request.
    const QSize decode = momentTileDecodeSize(rect.size(), paint.dpr);
    const QImage image = paint.tiles ? paint.tiles->image(url, decode) : QImage();
    if (!image.isNull()) {
        // Cropped to cover the tile: the image's centre part with the tile's aspect.
        const QSizeF part = QSizeF(rect.size()).scaled(image.size(), Qt::KeepAspectRatio);
        // For a tile of 100 by 100 and an image of 300 by 200, the part is 200 by 200 and starts
        // at (50, 0), cutting 50 from each side.
        const QRectF from(QPointF((image.width() - part.width()) / 2, (image.height() - part.height()) / 2), part);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect), 4, 4);
        // The rounded clip has to end with this picture, or the rest of the card would be cut to
        // the tile.
        painter.save();
        painter.setClipPath(clip);
        painter.drawImage(QRectF(rect), image, from);
        painter.restore();
        return;
    }
    // Asked only once image() has come back null, to tell a failed load from one still under way.
    if (paint.tiles && paint.tiles->state(url, decode) == MomentTileCache::State::failed) {
        momentPlaceholder(painter, rect, colours, small, QStringLiteral("加载失败"));
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), 4, 4);
    painter.fillPath(path, colours.neutralFill);
    const QRectF ring(rect.center().x() - 8, rect.center().y() - 8, 16, 16);
    painter.setPen(QPen(colours.accent, 2));
    painter.setBrush(Qt::NoBrush);
    // Three quarters of a circle, clockwise from the top; it is drawn once per paint and doesn't
    // turn by itself.
    painter.drawArc(ring, 90 * 16, -270 * 16);
}

// Starts at the bottom tip, curves up the left side to the notch and returns down the mirrored
// right side. In a box 14 high the tip is at 12.6 and the notch at about 3.9.
void momentHeart(QPainter &painter, const QRectF &box, const QColor &colour, bool filled)
{
    const double w = box.width(), h = box.height();
    QPainterPath heart;
    heart.moveTo(box.left() + w / 2, box.top() + h * 0.9);
    heart.cubicTo(box.left() - w * 0.1, box.top() + h * 0.45, box.left() + w * 0.2, box.top() - h * 0.05,
                  box.left() + w / 2, box.top() + h * 0.28);
    heart.cubicTo(box.left() + w * 0.8, box.top() - h * 0.05, box.left() + w * 1.1, box.top() + h * 0.45,
                  box.left() + w / 2, box.top() + h * 0.9);
    painter.setPen(QPen(colour, 1.5));
    painter.setBrush(filled ? QBrush(colour) : QBrush(Qt::NoBrush));
    painter.drawPath(heart);
}

void momentBubble(QPainter &painter, const QRectF &box, const QColor &colour)
{
    painter.setPen(QPen(colour, 1.5));
    painter.setBrush(Qt::NoBrush);
    // The body stops 3 above the box's bottom to leave room for the tail.
    painter.drawRoundedRect(box.adjusted(0, 0, 0, -3), 3, 3);
    QPainterPath tail;
    tail.moveTo(box.left() + 4, box.bottom() - 3);
    tail.lineTo(box.left() + 3, box.bottom());
    tail.lineTo(box.left() + 8, box.bottom() - 3);
    // The tail's path stays open, so no extra line is stroked along its top, where the body's
    // outline already runs.
    painter.drawPath(tail);
}

} // namespace

// The theme must not be null, and the layout must have been made from this same moment with
// matching fonts, since tiles and comment lines are paired with its data by index. The painter's
// origin must be the card's top left corner.
void paintMomentCard(QPainter &painter, const MomentItem &moment, const MomentCardLayout &layout,
                     const MomentCardPaint &paint)
{
    const OvixTheme &theme = *paint.theme;
    const SkinPalette &colours = theme.colours();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(QRect(0, 0, layout.width, layout.height), colours.surface);

    // Avatar: the picture when there is one, else the name's first letter on the accent.
    const QString name = moment.author.displayName();
    const QString avatarSource = avatarUrlFor(moment.author.avatarUrl, AvatarSize::Display).value_or(QString()).trimmed();
    QImage avatar;
    if (!avatarSource.isEmpty() && paint.tiles) {
        const QString url = paint.absolute ? paint.absolute(avatarSource) : avatarSource;
        avatar = paint.tiles->image(url, momentTileDecodeSize(layout.avatar.size(), paint.dpr));
    }
    QPainterPath round;
    round.addRoundedRect(QRectF(layout.avatar), 6, 6);
    // A picture still loading or failed also gives a null image, so the letter stands in for those
    // cases as well.
    if (!avatar.isNull()) {
        painter.save();
        painter.setClipPath(round);
        painter.drawImage(QRectF(layout.avatar), avatar);
        painter.restore();
    } else {
        painter.fillPath(round, colours.accent);
        painter.setPen(colours.onAccent);
        painter.setFont(theme.font(OvixTextRole::titleMedium));
        painter.drawText(layout.avatar, Qt::AlignCenter, name.isEmpty() ? QStringLiteral("?") : name.left(1));
    }

    const QFont nameFont = theme.font(OvixTextRole::bodyLarge);
    // Name in medium bodyLarge, text in bodyMedium, the rest in bodySmall: the layout's rectangles
    // were measured with these, so a change here has to be made in the fonts() methods of the
    // delegate and the widget too.
    QFont nameBold = nameFont;
    nameBold.setWeight(QFont::Medium);
    const QFont body = theme.font(OvixTextRole::bodyMedium);
    const QFont small = theme.font(OvixTextRole::bodySmall);
    painter.setFont(nameBold);
    painter.setPen(colours.link);
    painter.drawText(layout.name, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(nameBold).elidedText(name, Qt::ElideRight, layout.name.width()));
    if (!layout.text.isEmpty()) {
        painter.setFont(body);
        painter.setPen(colours.textPrimary);
        painter.drawText(layout.text, Qt::TextWordWrap, moment.text);
    }
    // A lone picture fills the whole column, so it is loaded from its full address even when
    // thumbnails are on.
    const bool single = moment.media.size() == 1;
    // Runs over the tiles, not the media, because the grid holds at most nine while a moment may
    // carry more.
    for (int i = 0; i < layout.tiles.size(); ++i) {
        const QString source = momentTileSource(moment.media.at(i), paint.useThumbnails && !single);
        momentTile(painter, layout.tiles.at(i), source, paint, colours, small);
    }

    painter.setFont(small);
    painter.setPen(colours.textHint);
    painter.drawText(layout.time, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(small).elidedText(paint.timeLabel, Qt::ElideRight, layout.time.width()));
    if (!layout.lock.isEmpty()) {
        const QRectF lock(layout.lock);
        painter.setPen(QPen(colours.textHint, 1.3));
        painter.setBrush(Qt::NoBrush);
        // The shackle is the upper half of an ellipse. For the 14 pixel lock its ends come down to
        // 5.6 and the body starts at about 5.9, so the pen's width joins them.
        painter.drawArc(QRectF(lock.left() + 3, lock.top(), lock.width() - 6, lock.height() * 0.8), 0, 180 * 16);
        painter.fillRect(QRectF(lock.left() + 1, lock.top() + lock.height() * 0.42, lock.width() - 2,
                                lock.height() * 0.58),
                         colours.textHint);
    }
    const QColor likeColour = moment.likedByMe ? colours.danger : colours.textHint;
    // The icon spans 6 to 22 from the left edge of its area and the count starts at 26, which
    // leaves 4 between them.
    momentHeart(painter, QRectF(layout.like.left() + 6, layout.like.center().y() - 7, 16, 14), likeColour,
                moment.likedByMe);
    // momentHeart has left a 1.5 wide pen behind; the count gets a plain one in the same colour.
    painter.setPen(likeColour);
    painter.drawText(layout.like.adjusted(26, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, layout.likeLabel);
    momentBubble(painter, QRectF(layout.comment.left() + 6, layout.comment.center().y() - 7, 16, 15), colours.textHint);
    painter.setPen(colours.textHint);
    painter.drawText(layout.comment.adjusted(26, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, layout.commentLabel);

    // Both checks count: the caller may switch the part off, and the layout has an empty box when
    // there is nothing to show.
    if (paint.showSocial && !layout.social.isEmpty()) {
        // Built again with the function the layout used, so the lines come in the same order and
        // number as their rectangles.
        const MomentFeedSocial social = momentFeedSocial(moment);
        QPainterPath box;
        box.addRoundedRect(QRectF(layout.social), 4, 4);
        painter.fillPath(box, colours.softFill);
        painter.setFont(body);
        if (layout.likeLine && social.likeLine) {
            painter.setPen(colours.textHint);
            painter.drawText(*layout.likeLine, Qt::TextWordWrap, *social.likeLine);
        }
        for (int i = 0; i < layout.commentLines.size() && i < social.comments.size(); ++i) {
            const MomentFeedSocial::Line &line = social.comments.at(i);
            const QRect at = layout.commentLines.at(i);
            const QString head = line.name + QStringLiteral("：");
            // Name and text are drawn separately because they differ in colour; the width of the
            // name part tells where the text begins.
            const int headWidth = QFontMetrics(body).horizontalAdvance(head);
            painter.setPen(colours.textSecondary);
            painter.drawText(at, Qt::AlignLeft | Qt::AlignTop, head);
            painter.setPen(colours.textPrimary);
            painter.drawText(at.adjusted(std::min(headWidth, at.width()), 0, 0, 0), Qt::TextWordWrap, line.text);
        }
        if (!layout.more.isEmpty()) {
            painter.setFont(small);
            painter.setPen(colours.link);
            painter.drawText(layout.more, Qt::AlignLeft | Qt::AlignVCenter, social.moreLabel);
        }
    }
    // Uses the card's last pixel row, which lies in the bottom padding and so crosses no content.
    painter.setPen(colours.divider);
    painter.drawLine(QPoint(0, layout.height - 1), QPoint(layout.width, layout.height - 1));
    painter.restore();
}

} // namespace orvane
