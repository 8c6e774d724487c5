/*
 * Computes where each part of a conversation row goes and paints it. dskRowLayout() is plain
 * geometry over a rectangle and measured text widths; DskRowDelegate::layoutFor() supplies those
 * widths from the row fonts, and both paint() and the list's click handling go through it.
 * Highlight and mute come from the look set on the delegate, so that must be renewed when either
 * changes. An empty rectangle in the layout means the part is absent.
 */
#include "desktop/shell/dsk_list_column_row.h"

#include "ui/kit/avatar_painter.h"
#include "ui/theme/ovix_theme.h"
#include "desktop/live/dsk_conversation_model.h"
#include "desktop/shell/dsk_shell_glyph.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace orvane {
namespace {
// In pixels. The left padding, avatar box and gap add up to 62, where the text begins; paint()
// starts the separator at a literal 62, so change them together.
constexpr double kRowPadLeft = 12;
constexpr double kRowPadRight = 12;
constexpr double kAvatarBox = 40;
constexpr double kTeamFace = 36;
constexpr double kAvatarGap = 10;
constexpr double kRightColumn = 48;
constexpr double kColumnGap = 8;
constexpr double kPillHeight = 16;
constexpr double kPinSide = 12;

QFont dskRowFont(int pixelSize, int weight)
{
    QFont font;
    font.setFamilies(ovixFontFamilies());
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}
} // namespace

QString dskUnreadText(int unread)
{
    // Zero and negative counts give no text, 99 gives "99" and 100 gives "99+", which bounds the
    // width of the pill.
    if (unread <= 0)
        return {};
    return unread > 99 ? QStringLiteral("99+") : QString::number(unread);
}

DskRowLayout dskRowLayout(const QRectF &row, const DskListEntry &entry, bool muted, double pillTextWidth,
                          double titleTextWidth)
{
    DskRowLayout layout;
    const double top = row.top();
    layout.avatar = QRectF(row.left() + kRowPadLeft, top + (row.height() - kAvatarBox) / 2, kAvatarBox, kAvatarBox);
    // A team face is 36 in a box of 40, so it is inset by 2 on each side. The text offset uses the
    // full box, so titles line up across both kinds of row.
    if (entry.isTeam) {
        const double inset = (kAvatarBox - kTeamFace) / 2;
        layout.avatar.adjust(inset, inset, -inset, -inset);
    }
    layout.bar = QRectF(row.left(), top + 12, 3, row.height() - 24);
    const double right = row.right() - kRowPadRight;
    const double textLeft = row.left() + kRowPadLeft + kAvatarBox + kAvatarGap;
    // In a row 300 wide starting at 0, the right edge is 288 and the text runs from 62 to 232, a
    // width of 170. In a very narrow row the width stops at 0 instead of going negative.
    const double textRight = right - kRightColumn - kColumnGap;
    const double textWidth = qMax(0.0, textRight - textLeft);
    // The pin follows the title, so its side and a gap of 4 are taken off the title's limit. In
    // the 300-wide row a long title ends at 62 + 154 = 216 and the pin covers 220 to 232, just
    // inside the text area.
    const double pinRoom = entry.pinned ? kPinSide + 4 : 0;
    layout.title = QRectF(textLeft, top + 9, qMax(0.0, qMin(titleTextWidth, textWidth - pinRoom)), 20);
    if (entry.pinned)
        layout.pin = QRectF(layout.title.right() + 4, layout.title.center().y() - kPinSide / 2, kPinSide, kPinSide);
    layout.preview = QRectF(textLeft, top + 31, textWidth, 18);
    layout.time = QRectF(right - kRightColumn, top + 9, kRightColumn, 18);
    // The mute mark and unread pill are placed from the right edge inwards. With both in that row,
    // the mark covers 274 to 288 and the pill ends at 271; without the mark the pill ends at 288.
    double lineRight = right;
    if (muted) {
        layout.mutedMark = QRectF(lineRight - 14, top + 32, 14, kPillHeight);
        lineRight = layout.mutedMark.left() - 3;
    }
    if (entry.unread > 0) {
        // Never narrower than it is high, so one digit gives a circle: text 6 wide gives 16, text
        // 20 wide gives 30.
        const double width = qMax(kPillHeight, pillTextWidth + 10);
        layout.pill = QRectF(lineRight - width, top + 32, width, kPillHeight);
    }
    return layout;
}

// At most the first nine faces are used. A team without faces gets a single one made from its
// title, so the result is never empty.
QList<TeamAvatarFace> dskSessionGroupFaces(const DskListEntry &entry)
{
    if (!entry.faces.isEmpty())
        return entry.faces.mid(0, 9);
    const QString title = entry.title.trimmed();
    TeamAvatarFace face;
    // A first character outside the basic plane, such as an emoji, takes two UTF-16 units; cutting
    // after one would leave half a surrogate pair. The empty test comes first because at(0) needs
    // a character.
    face.text = title.isEmpty() ? QStringLiteral("·") : title.left(title.at(0).isHighSurrogate() ? 2 : 1);
    return {face};
}

DskRowDelegate::DskRowDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
}

QFont DskRowDelegate::titleFont()
{
    return dskRowFont(14, QFont::DemiBold);
}

QFont DskRowDelegate::smallFont()
{
    return dskRowFont(12, QFont::Normal);
}

QFont DskRowDelegate::pillFont()
{
    return dskRowFont(10, QFont::DemiBold);
}

DskRowLayout DskRowDelegate::layoutFor(const QRectF &row, const DskListEntry &entry) const
{
    const bool muted = look_.muted ? look_.muted(entry) : entry.muted;
    // The extra pixel on the title keeps a title that just fits from being elided through rounding
    // of its measured width.
    return dskRowLayout(row, entry, muted, QFontMetricsF(pillFont()).horizontalAdvance(dskUnreadText(entry.unread)),
                        QFontMetricsF(titleFont()).horizontalAdvance(entry.title) + 1);
}

QSize DskRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), kDskRowHeight);
}

void DskRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const DskEntry shared = index.data(DskConversationModel::EntryRole).value<DskEntry>();
    if (!shared)
        return;
    const DskListEntry &entry = *shared;
    const QRectF row = option.rect;
    const bool highlighted = look_.highlight && *look_.highlight == entry.key;
    // Must follow the same rule as layoutFor(), or the pill's colour would disagree with whether
    // the mute mark was given room. Without a rule in the look, the entry's own flag decides.
    const bool muted = look_.muted ? look_.muted(entry) : entry.muted;
    const DskRowLayout layout = layoutFor(row, entry);

    // The view uses one painter for all rows, so the pen, brush, font and render hint set here are
    // restored at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The highlight replaces the pinned background; a highlighted pinned row is still recognisable
    // by its pin.
    if (highlighted) {
        painter->fillRect(row, QColor::fromRgba(kDskRowHighlight));
        painter->fillRect(layout.bar, QColor::fromRgba(kDskRowHighlightBar));
    } else if (entry.pinned) {
        painter->fillRect(row, QColor::fromRgba(kDskRowPinned));
    }
    // The line is drawn at the top of each row but the first, so there is none above the list, and
    // it begins under the text rather than the avatar.
    if (index.row() > 0)
        painter->fillRect(QRectF(row.left() + 62, row.top(), row.width() - 62, 1),
                          highlighted ? QColor(255, 255, 255, 40) : QColor::fromRgba(0xFFEDEDED));

    if (entry.isTeam) {
        paintDskTeamFace(*painter, layout.avatar, dskSessionGroupFaces(entry));
    } else {
        // The key's hash, not the title's, is passed along, so it stays the same when a
        // conversation is renamed.
        paintDskFace(*painter, layout.avatar, entry.title, qHash(entry.key), entry.avatarUrl);
    }

    const QColor primary = highlighted ? QColor::fromRgba(0xFFFFFFFF) : QColor::fromRgba(0xFF191919);
    const QColor secondary = highlighted ? QColor(255, 255, 255, 200) : QColor::fromRgba(0xFF8A8A8F);
    painter->setFont(titleFont());
    painter->setPen(primary);
    painter->drawText(layout.title, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(titleFont()).elidedText(entry.title, Qt::ElideRight, layout.title.width()));
    if (entry.pinned)
        paintDskGlyph(*painter, DskGlyph::kPin, layout.pin,
                      highlighted ? QColor(255, 255, 255, 220) : QColor::fromRgba(0xFF00C375));
    painter->setFont(smallFont());
    painter->setPen(secondary);
    painter->drawText(layout.preview, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(smallFont()).elidedText(entry.preview, Qt::ElideRight, layout.preview.width()));
    painter->drawText(layout.time, Qt::AlignRight | Qt::AlignVCenter,
                      QFontMetricsF(smallFont()).elidedText(entry.timeText, Qt::ElideRight, layout.time.width()));
    // The layout has already decided whether there is a pill; testing the rectangle avoids
    // repeating the unread rule here.
    if (!layout.pill.isEmpty()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor::fromRgba(muted ? kDskUnreadMuted : kDskUnreadRed));
        painter->drawRoundedRect(layout.pill, kPillHeight / 2, kPillHeight / 2);
        painter->setFont(pillFont());
        painter->setPen(muted ? QColor::fromRgba(0xFFB0B0B0) : QColor(Qt::white));
        painter->drawText(layout.pill, Qt::AlignCenter, dskUnreadText(entry.unread));
    }
    if (!layout.mutedMark.isEmpty()) {
        painter->setFont(smallFont());
        painter->setPen(secondary);
        painter->drawText(layout.mutedMark, Qt::AlignCenter, QStringLiteral("静"));
    }
    painter->restore();
}

} // namespace orvane
