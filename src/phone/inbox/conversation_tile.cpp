/*
 * Draws a conversation row straight onto the list's painter and supplies the texts and marks it
 * shows. paint takes the row from the model, derives its unread mark, badge text and time, and
 * measures them. conversationTileGeometry turns those widths into boxes, and the drawing then
 * fills them from the background up to the divider. The measuring has to use the same fonts as the
 * drawing, or text will not fit its box. The delegate keeps only the theme, the pinned-row switch
 * and an optional source of team profiles.
 */
#include "phone/inbox/conversation_tile.h"

#include "contacts/display_title.h"
#include "core/records/team_directory_faces.h"
#include "core/records/team_lock.h"
#include "im/read/nim_message_mapping.h"
#include "phone/inbox/conversation_glyphs.h"
#include "phone/inbox/inbox_model.h"
#include "ui/kit/avatar_geometry.h"
#include "ui/kit/avatar_painter.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_window.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>

namespace orvane {

namespace {

// The mute mark, stroked in the hint colour.
void paintMutedBell(QPainter &painter, const QRectF &box, const QColor &colour)
{
    // Saved and restored so that the pen and brush set here do not leak into the rest of the row.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, 1.4);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // A muted row with unread messages has just had its dot drawn with a red brush, and the bell's
    // path would be filled with whatever brush is left.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(conversationGlyphPath(ConversationGlyph::kBellOff, box));
    painter.restore();
}

} // namespace


namespace {

const QColor kTileRed = QColor::fromRgba(0xFFFA5151);

} // namespace

UnreadMark unreadMarkOf(int unread, bool muted)
{
    // Tested before the mute flag, so a muted row with nothing unread gets no dot; a negative
    // count is treated as 0.
    if (unread <= 0)
        return UnreadMark::None;
    return muted ? UnreadMark::Dot : UnreadMark::Badge;
}

QString unreadBadgeText(int unread) { return unread >= 100 ? QStringLiteral("99+") : QString::number(unread); }

QString conversationTileTime(const std::optional<Instant> &lastAt)
{
    if (!lastAt)
        return QString();
    // Microseconds to milliseconds: 90,000,000 becomes 90,000, which is 90 seconds after the
    // epoch.
    return QDateTime::fromMSecsSinceEpoch(*lastAt / 1000, Qt::LocalTime).toString(QStringLiteral("HH:mm"));
}

std::optional<QString> teamLockText(const ConversationSummary &row)
{
    // The lock is read for team rows only; a person's row leaves here.
    if (!row.peer.isTeam())
        return std::nullopt;
    switch (row.peer.teamLock()) {
    case TeamLockState::Banned: return QStringLiteral("已封禁");
    case TeamLockState::Frozen: return QStringLiteral("已冻结");
    default: return std::nullopt;
    }
}

QString conversationTileTitle(const ConversationSummary &row, const QString &selfAccid)
{
    return displayTitleOf(row.peer, row.senderAccid, row.senderNickname, selfAccid);
}

QString conversationTileSpoken(const ConversationSummary &row, const QString &selfAccid)
{
    const QString title = conversationTileTitle(row, selfAccid);
    if (!row.peer.isTeam())
        return QStringLiteral("单聊 ") + title;
    QString spoken = QStringLiteral("群聊 ") + title;
    if (const std::optional<QString> members = teamMemberCountLabel(row.peer.memberCount))
        spoken += QLatin1Char(' ') + *members;
    if (const std::optional<QString> lock = teamLockText(row))
        spoken += QLatin1Char(' ') + *lock;
    return spoken;
}

ConversationTileGeometry conversationTileGeometry(const QRectF &row, UnreadMark mark, double markTextWidth,
                                                  double timeWidth)
{
    using G = ConversationTileGeometry;
    G g;
    // One unit shorter than the row, which leaves the bottom line to the divider and centres
    // everything else above it.
    const QRectF content(row.left(), row.top(), row.width(), row.height() - 1);
    g.avatarBox = QRectF(content.left() + G::kInset, content.center().y() - G::kAvatarBox / 2, G::kAvatarBox,
                         G::kAvatarBox);
    // For a row 73 high at 0, the content is 72 high with its centre at 36. The avatar box then
    // runs from 14 to 58 and the avatar from 18 to 58, leaving 4 above it for the mark.
    g.avatar = QRectF(g.avatarBox.left(), g.avatarBox.bottom() - G::kAvatar, G::kAvatar, G::kAvatar);
    if (mark == UnreadMark::Dot) {
        g.mark = QRectF(g.avatarBox.right() - G::kDot, g.avatarBox.top(), G::kDot, G::kDot);
    } else if (mark == UnreadMark::Badge) {
        // Text 6 wide gives max(18, 16) = 18, a circle; text 20 wide gives a pill of 30.
        const double width = std::max(G::kBadgeHeight, markTextWidth + 10);
        // The pill's centre stays 4 left of the box's right edge whatever its width. With that
        // edge at 56, a pill of 18 spans 43 to 61 and one of 30 spans 37 to 67, still short of the
        // text at 68.
        g.mark = QRectF(g.avatarBox.right() - width / 2 - 4, g.avatarBox.top() - 4, width, G::kBadgeHeight);
    }
    // The column is anchored at the right: in a row 360 wide starting at 0, a time 30 wide runs
    // from 318 to 348.
    const double timeLeft = content.right() - G::kInset - timeWidth;
    g.time = QRectF(timeLeft, content.top(), timeWidth, content.height());
    g.text = QRectF(content.left() + G::kTextStart, content.top(), std::max(0.0, timeLeft - 8 - G::kTextStart),
                    content.height());
    g.divider = QRectF(row.left() + G::kTextStart, row.bottom() - 1, std::max(0.0, row.width() - G::kTextStart), 1);
    return g;
}

ConversationTileDelegate::ConversationTileDelegate(OvixTheme theme, bool highlightStickTop, QObject *parent)
    : QStyledItemDelegate(parent), theme_(std::move(theme)), highlightStickTop_(highlightStickTop)
{
}

QSize ConversationTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The height does not depend on the index, which the hidden inbox needs because it turns on
    // uniform item sizes.
    return QSize(option.rect.width(), int(OvixWindow::textRowHeight(1.0)));
}

void ConversationTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    // The local copy is kept for the whole call because row below refers into it. An index without
    // a row paints nothing.
    const ConversationRow shared = index.data(InboxListModel::RowRole).value<ConversationRow>();
    if (!shared)
        return;
    const ConversationSummary &row = *shared;
    const SkinPalette &palette = theme_.colours();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The switch decides as well as the row: the hidden inbox passes false, so its pinned rows get
    // neither the tint nor the pinned tag.
    const bool tinted = highlightStickTop_ && row.stickTop;
    painter->fillRect(option.rect, tinted ? palette.neutralFill : palette.pageBg);

    const UnreadMark mark = unreadMarkOf(row.unread, row.muted);
    QFont badgeFont = theme_.font(OvixTextRole::labelSmall);
    // Set before the text is measured, since the pill's width follows from this size.
    badgeFont.setPixelSize(10);
    const QString badgeText = unreadBadgeText(row.unread);
    const QString time = conversationTileTime(row.lastAt);
    const QFont smallFont = theme_.font(OvixTextRole::bodySmall);
    // At least 16, the width of the mute bell, which is drawn in this column even when the row has
    // no time.
    const double timeWidth = std::max(QFontMetricsF(smallFont).horizontalAdvance(time), 16.0);
    const ConversationTileGeometry g =
        conversationTileGeometry(option.rect, mark, QFontMetricsF(badgeFont).horizontalAdvance(badgeText), timeWidth);

    // Avatar: the team mosaic with its badge, or the person's letter.
    const QString title = index.data(Qt::DisplayRole).toString();
    if (row.peer.isTeam()) {
        AvatarPaint::TeamAvatarLook look;
        QList<TeamMemberInfo> members;
        // Without a profile source, or for a team it does not hold, the member list stays empty
        // and the faces are built from the title alone.
        if (profiles_) {
            const QString teamId = row.peer.teamId.value_or(QString());
            members = profiles_().value(teamId).members;
        }
        look.faces = teamAvatarFaces([](const QString &url) { return url; }, title, members);
        look.badge = true;
        AvatarPaint::team(*painter, g.avatar, look, theme_);
    } else {
        AvatarSpec spec;
        spec.size = ConversationTileGeometry::kAvatar;
        spec.name = title;
        AvatarPaint::person(*painter, g.avatar, avatarLook(spec, false), QPixmap(), theme_);
    }
    if (mark == UnreadMark::Dot) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(kTileRed);
        painter->drawEllipse(g.mark);
    } else if (mark == UnreadMark::Badge) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(kTileRed);
        painter->drawRoundedRect(g.mark, g.mark.height() / 2, g.mark.height() / 2);
        painter->setPen(Qt::white);
        painter->setFont(badgeFont);
        painter->drawText(g.mark, Qt::AlignCenter, badgeText);
    }

    // Title line and preview: outside text, drawn as plain text.
    QFont titleFont = theme_.font(OvixTextRole::bodyLarge);
    titleFont.setWeight(QFont::Medium);
    const QFontMetricsF titleMetrics(titleFont);
    const double lineGap = 2;
    const QFont previewFont = theme_.font(OvixTextRole::bodyMedium);
    const QFontMetricsF previewMetrics(previewFont);
    // Title and preview are centred as one block: heights of 22 and 18 with the gap of 2 make 42,
    // so the title starts 21 above the centre.
    const double block = titleMetrics.height() + lineGap + previewMetrics.height();
    const double top = g.text.center().y() - block / 2;
    QStringList tags;
    if (tinted)
        tags << QStringLiteral("置顶");
    if (const std::optional<QString> lock = teamLockText(row))
        tags << *lock;
    if (row.peer.isTeam()) {
        if (const std::optional<QString> members = teamMemberCountLabel(row.peer.memberCount))
            tags << *members;
    }
    const QFontMetricsF smallMetrics(smallFont);
    double tagsWidth = 0;
    // Each tag takes its width plus a gap of 6 from the title's room, so a long title is cut
    // before the tags and cannot push them into the time. With 242 available and tags 24 and 30
    // wide, the title keeps 242 - 66 = 176.
    for (const QString &tag : std::as_const(tags))
        tagsWidth += smallMetrics.horizontalAdvance(tag) + 6;
    const double titleWidth = std::max(0.0, g.text.width() - tagsWidth);
    const QString shownTitle = titleMetrics.elidedText(title, Qt::ElideRight, titleWidth);
    painter->setFont(titleFont);
    painter->setPen(palette.textPrimary);
    const QRectF titleRect(g.text.left(), top, titleWidth, titleMetrics.height());
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownTitle);
    // Starts after the title as actually shown, not after its full room: a title only 80 wide puts
    // the first tag 86 from the text's left edge.
    double x = g.text.left() + titleMetrics.horizontalAdvance(shownTitle) + 6;
    painter->setFont(smallFont);
    for (const QString &tag : std::as_const(tags)) {
        // Recognised by its wording, so these strings have to stay the same as those in
        // teamLockText, or the tag loses its red.
        const bool lock = tag == QLatin1String("已封禁") || tag == QLatin1String("已冻结");
        painter->setPen(lock ? kTileRed : palette.textHint);
        const double w = smallMetrics.horizontalAdvance(tag);
        painter->drawText(QRectF(x, top, w + 1, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, tag);
        x += w + 6;
    }
    painter->setFont(previewFont);
    painter->setPen(palette.textSecondary);
    // The tags sit on the title line only, so the preview may use the whole text width.
    const QRectF previewRect(g.text.left(), top + titleMetrics.height() + lineGap, g.text.width(),
                             previewMetrics.height());
    painter->drawText(previewRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      previewMetrics.elidedText(conversationListPreview(row), Qt::ElideRight, g.text.width()));

    // Time, and the mute mark under it.
    painter->setFont(smallFont);
    painter->setPen(palette.textHint);
    // Unmuted, the time is centred in the row. Muted, it moves up so that its lower edge meets the
    // centre, and the bell starts 2 below: with the centre at 36 and text 16 high, the time runs
    // from 20 to 36 and the bell from 38 to 54.
    const double timeTop = row.muted ? g.time.center().y() - smallMetrics.height() : g.time.center().y() - smallMetrics.height() / 2;
    painter->drawText(QRectF(g.time.left(), timeTop, g.time.width(), smallMetrics.height()),
                      Qt::AlignRight | Qt::AlignVCenter, time);
    if (row.muted) {
        paintMutedBell(*painter, QRectF(g.time.right() - 16, g.time.center().y() + 2, 16, 16), palette.textHint);
    }
    // The background fill covered the full row, this line included, so the divider has to come
    // after it.
    painter->fillRect(g.divider, palette.divider);
    painter->restore();
}

} // namespace orvane
