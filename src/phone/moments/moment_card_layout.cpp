/*
 * Turns a moment, a width and a set of fonts into the rectangles of a card. momentCardLayout walks
 * down the card with a running y, taking picture tiles from momentMediaGrid and the social lines
 * from momentFeedSocial, and moves everything into card coordinates. Painting and hitAt then work
 * from those stored rectangles, so what is drawn and what can be tapped agree.
 */
#include "phone/moments/moment_card_layout.h"

#include "social/moment_rules.h"

#include <QFontMetrics>
#include <algorithm>

namespace orvane {

// With no pictures or no width the grid stays empty with height 0, which momentCardLayout takes as
// nothing to place.
MomentMediaGrid momentMediaGrid(int count, int width)
{
    MomentMediaGrid grid;
    const int n = std::clamp(count, 0, 9);
    if (n == 0 || width <= 0)
        return grid;
    if (n == 1) {
        grid.perRow = 1;
        grid.tiles = {QRect(0, 0, width, kMomentSingleHeight)};
        grid.height = kMomentSingleHeight;
        return grid;
    }
    grid.perRow = n == 4 ? 2 : 3;
    // A column of 316 with five pictures gives (316 - 8) / 3 = 102 a side; the rounding leaves 2
    // pixels free at the right. The fourth picture starts the second row at (0, 106).
    const int side = std::max(1, (width - (grid.perRow - 1) * kMomentGridGap) / grid.perRow);
    for (int i = 0; i < n; ++i) {
        const int row = i / grid.perRow, column = i % grid.perRow;
        grid.tiles.append(QRect(column * (side + kMomentGridGap), row * (side + kMomentGridGap), side, side));
    }
    // Rounds up so a part-filled row counts: five pictures make (5 + 2) / 3 = 2 rows, 208 high
    // with the gap.
    const int rows = (n + grid.perRow - 1) / grid.perRow;
    grid.height = rows * side + (rows - 1) * kMomentGridGap;
    return grid;
}

QString momentTileSource(const MomentMediaItem &media, bool useThumbnails)
{
    const QString thumb = media.thumbUrl.value_or(QString()).trimmed();
    return useThumbnails && !thumb.isEmpty() ? thumb : media.url.trimmed();
}

MomentFeedSocial momentFeedSocial(const MomentItem &moment)
{
    MomentFeedSocial social;
    social.likeLine = momentLikeLine(moment.likeNames, moment.likeCount);
    for (const MomentCommentItem &comment : moment.latestComments.mid(0, 2)) {
        const QString name = comment.author.nickname.value_or(QString()).trimmed();
        social.comments.append({name.isEmpty() ? QStringLiteral("用户") : name, comment.text});
    }
    // The label carries the full count, not the remainder: with 5 comments and 2 shown it says 5.
    if (social.comments.size() < moment.commentCount)
        social.moreLabel = QStringLiteral("查看全部 ") + QString::number(moment.commentCount) + QStringLiteral(" 条评论");
    return social;
}

// The first match wins, and the plain card is what is left for points inside that hit no part. A
// tile's index is also its picture's index in the moment's media.
MomentCardHit MomentCardLayout::hitAt(QPoint point) const
{
    if (point.x() < 0 || point.y() < 0 || point.x() >= width || point.y() >= height)
        return {};
    if (like.contains(point))
        return {MomentCardHit::Kind::like};
    if (comment.contains(point))
        return {MomentCardHit::Kind::comment};
    if (!more.isEmpty() && more.contains(point))
        return {MomentCardHit::Kind::allComments};
    for (int i = 0; i < tiles.size(); ++i) {
        if (tiles.at(i).contains(point))
            return {MomentCardHit::Kind::tile, i};
    }
    return {MomentCardHit::Kind::card};
}

namespace {

int momentWrappedHeight(const QFont &font, const QString &text, int width)
{
    if (text.isEmpty() || width <= 0)
        return 0;
    // The rectangle is made very tall so that only the width limits the wrapping.
    return QFontMetrics(font).boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text).height();
}

} // namespace

MomentCardLayout momentCardLayout(const MomentItem &moment, int width, const MomentCardFonts &fonts, bool showSocial)
{
    MomentCardLayout layout;
    layout.width = width;
    const int pad = MomentCardLayout::kPadding;
    const int gap = MomentCardLayout::kGap;
    layout.avatar = QRect(pad, 12, kMomentAvatarSide, kMomentAvatarSide);
    const int left = pad + kMomentAvatarSide + 12;
    // At width 400 the column starts at 68 and is 400 - 68 - 16 = 316 wide; the floor of 1 keeps
    // it positive on very narrow cards.
    const int column = std::max(1, width - left - pad);
    // The avatar's bottom, at 52, needs no check later: name, 4 spacing, action row and bottom
    // padding already add up to more than that.
    int y = 12;
    const int nameHeight = QFontMetrics(fonts.name).height();
    layout.name = QRect(left, y, column, nameHeight);
    y += nameHeight;
    if (!moment.text.isEmpty()) {
        y += 4;
        const int h = momentWrappedHeight(fonts.body, moment.text, column);
        layout.text = QRect(left, y, column, h);
        y += h;
    }
    const MomentMediaGrid grid = momentMediaGrid(int(moment.media.size()), column);
    if (grid.height > 0) {
        y += gap;
        layout.grid = QRect(left, y, column, grid.height);
        for (const QRect &tile : grid.tiles)
            layout.tiles.append(tile.translated(left, y));
        y += grid.height;
    }
    y += 4;
    const QFontMetrics small(fonts.small);
    layout.likeLabel = QString::number(moment.likeCount);
    layout.commentLabel = QString::number(moment.commentCount);
    // The painter puts a 16 wide icon 6 in and starts the count at 26, so 28 plus the text and 8
    // leaves some room on the right.
    const int commentWidth = 28 + small.horizontalAdvance(layout.commentLabel) + 8;
    const int likeWidth = 28 + small.horizontalAdvance(layout.likeLabel) + 8;
    // The action row is filled from the right: comment, like, then the lock if there is one. The
    // time gets what remains, possibly nothing.
    layout.comment = QRect(left + column - commentWidth, y, commentWidth, MomentCardLayout::kActionHeight);
    layout.like = QRect(layout.comment.left() - likeWidth, y, likeWidth, MomentCardLayout::kActionHeight);
    int timeRight = layout.like.left() - gap;
    if (moment.visibility == QStringLiteral("self")) {
        layout.lock = QRect(timeRight - 14, y + (MomentCardLayout::kActionHeight - 14) / 2, 14, 14);
        timeRight = layout.lock.left() - 4;
    }
    layout.time = QRect(left, y, std::max(0, timeRight - left), MomentCardLayout::kActionHeight);
    y += MomentCardLayout::kActionHeight;
    // Without the social part its rectangles stay empty, so hitAt can't report allComments.
    if (showSocial) {
        const MomentFeedSocial social = momentFeedSocial(moment);
        if (!social.empty()) {
            const int inner = column - 16;
            int sy = y + 8;
            if (social.likeLine) {
                const int h = momentWrappedHeight(fonts.body, *social.likeLine, inner);
                layout.likeLine = QRect(left + 8, sy, inner, h);
                sy += h + 2;
            }
            for (const MomentFeedSocial::Line &line : social.comments) {
                const int h = momentWrappedHeight(fonts.body, line.name + QStringLiteral("：") + line.text, inner);
                layout.commentLines.append(QRect(left + 8, sy, inner, h));
                sy += h + 2;
            }
            if (!social.moreLabel.isEmpty()) {
                const int h = QFontMetrics(fonts.small).height() + 8;
                layout.more = QRect(left + 8, sy, QFontMetrics(fonts.small).horizontalAdvance(social.moreLabel) + 8, h);
                sy += h;
            }
            layout.social = QRect(left, y + 4, column, sy + 6 - (y + 4));
            y = layout.social.bottom() + 1;
        }
    }
    layout.height = y + 12;
    return layout;
}

} // namespace orvane
