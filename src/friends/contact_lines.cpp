/*
 * Flattens the friend sections into one list of header and friend lines, then serves, measures and
 * paints them. contactLines() builds immutable shared lines, setLines() matches them with the
 * current ones by id, and the delegate fetches a line through lineAt() and treats it as a header
 * when it has no person. contactSectionOffset() adds up the same heights that sizeHint() reports,
 * so both need the same row height for an offset to meet its header.
 */
#include "friends/contact_lines.h"

#include "friends/friend_faces.h"
#include "ui/kit/avatar_geometry.h"
#include "ui/kit/avatar_painter.h"
#include "ui/theme/ovix_window.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <cmath>

namespace orvane {
namespace {

// A friend's key holds the account alone, so a friend listed twice has two ids but one key, and
// rowOf() then finds the first of the two rows.
QString contactLineKey(const ContactLine &line)
{
    return line.person ? QStringLiteral("contactRow-") + line.person->accid
                       : QStringLiteral("contactsSection-") + line.letter;
}

} // namespace

int contactRowHeight(double textScale)
{
    // Rounded up, so that a fractional text height is not cut off and rows keep whole pixels.
    return int(std::ceil(OvixWindow::textRowHeight(textScale)));
}

QList<ContactLineRef> contactLines(const QList<FriendSection> &sections, const CoreClient *client)
{
    QList<ContactLineRef> lines;
    QHash<QString, int> seen;
    for (const FriendSection &section : sections) {
        lines.append(std::make_shared<const ContactLine>(
            ContactLine{QStringLiteral("h:") + section.letter, section.title(), section.letter, std::nullopt, std::nullopt}));
        for (const FriendInfo &person : section.items) {
            QString id = QStringLiteral("p:") + person.accid;
            // The count runs across all sections. The first line of account x keeps the id "p:x";
            // the second gets the separator and 1 appended, so setLines() can tell the two apart.
            if (const int repeat = seen[id]++; repeat > 0)
                id += QLatin1Char('\x1f') + QString::number(repeat);
            lines.append(std::make_shared<const ContactLine>(ContactLine{
                id, person.displayName(), section.letter, person,
                client ? friendFaceUrl(*client, person) : std::nullopt}));
        }
    }
    return lines;
}

// Sums the full height of each section before the wanted one. With rows of 56 and three friends
// under A, the header of B starts at 28 + 3 × 56 = 196.
std::optional<int> contactSectionOffset(const QString &letter, const QList<FriendSection> &sections, int rowHeight)
{
    int offset = 0;
    for (const FriendSection &section : sections) {
        if (section.letter == letter)
            return offset;
        offset += kContactHeaderHeight + int(section.items.size()) * rowHeight;
    }
    return std::nullopt;
}

int ContactLineModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(lines_.size());
}

QVariant ContactLineModel::data(const QModelIndex &index, int role) const
{
    const ContactLineRef line = lineAt(index.row());
    if (!line)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return line->text;
    case KeyRole:
        return contactLineKey(*line);
    case AccidRole:
        return line->person ? QVariant(line->person->accid) : QVariant();
    default:
        return {};
    }
}

// Gives null for a row outside the list, which lets paint() ask for the line after the last one
// and data() accept an invalid index.
ContactLineRef ContactLineModel::lineAt(int row) const
{
    return row >= 0 && row < lines_.size() ? lines_.at(row) : nullptr;
}

int ContactLineModel::rowOf(const QString &key) const
{
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        if (contactLineKey(*lines_.at(i)) == key)
            return int(i);
    }
    return -1;
}

// Keeps the longest common start and end of the two lists, by id, and replaces what lies between.
// From h:A, p:1, p:2 to h:A, p:1, p:3, p:2 the head is 2 and the tail 1, so nothing is removed and
// one row is inserted at 2.
void ContactLineModel::setLines(QList<ContactLineRef> next)
{
    const auto same = [](const ContactLineRef &a, const ContactLineRef &b) { return a->id == b->id; };
    qsizetype head = 0;
    while (head < lines_.size() && head < next.size() && same(lines_.at(head), next.at(head)))
        ++head;
    qsizetype tail = 0;
    // The tail may only use lines the head has not taken. Without that bound a one-line list that
    // stays the same would count its line twice, and the removed count would come out as -1.
    while (tail < lines_.size() - head && tail < next.size() - head &&
           same(lines_.at(lines_.size() - 1 - tail), next.at(next.size() - 1 - tail)))
        ++tail;
    // The kept lines may still show something new (a name, a face).
    const auto refresh = [this, &next](qsizetype from, qsizetype to, qsizetype shift) {
        for (qsizetype i = from; i < to; ++i) {
            if (*lines_.at(i) == *next.at(i + shift))
                continue;
            // The stored line is replaced before the signal, because a view reads the new content
            // in answer to it.
            lines_[i] = next.at(i + shift);
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
    };
    refresh(0, head, 0);
    const qsizetype removed = lines_.size() - head - tail;
    // An empty run must skip the begin and end calls, since its last row would come before its
    // first.
    if (removed > 0) {
        beginRemoveRows({}, int(head), int(head + removed - 1));
        lines_.remove(head, removed);
        endRemoveRows();
    }
    const qsizetype inserted = next.size() - head - tail;
    if (inserted > 0) {
        beginInsertRows({}, int(head), int(head + inserted - 1));
        for (qsizetype i = 0; i < inserted; ++i)
            lines_.insert(head + i, next.at(head + i));
        endInsertRows();
    }
    // The tail is compared only now: after the removal and insertion its rows have the same index
    // in both lists, so no shift is needed and the signalled rows are the final ones.
    refresh(head + inserted, lines_.size(), 0);
}

// For a row 360 wide and 56 high at the origin, the face sits at 16, 8 and the name runs from 68
// to 330, short of the index bar and its gap of 8. In a very narrow row the name's width stops at
// 0 instead of going negative.
ContactRowGeometry contactRowGeometry(const QRectF &row)
{
    ContactRowGeometry geometry;
    geometry.avatar = QRectF(row.left() + 16, row.top() + (row.height() - 40) / 2, 40, 40);
    const double left = geometry.avatar.right() + 12;
    const double right = row.right() - kContactIndexWidth - 8;
    geometry.name = QRectF(left, row.top(), std::max(0.0, right - left), row.height());
    return geometry;
}

ContactLineDelegate::ContactLineDelegate(OvixTheme theme, QPointer<FriendFaces> faces, int rowHeight, QObject *parent)
    : QStyledItemDelegate(parent), theme_(std::move(theme)), faces_(std::move(faces)), rowHeight_(rowHeight)
{
}

QSize ContactLineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = dynamic_cast<const ContactLineModel *>(index.model());
    const ContactLineRef line = model ? model->lineAt(index.row()) : nullptr;
    // A row with no line, or an index from another kind of model, gets the header height.
    return {option.rect.width(), line && line->person ? rowHeight_ : kContactHeaderHeight};
}

void ContactLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = dynamic_cast<const ContactLineModel *>(index.model());
    const ContactLineRef line = model ? model->lineAt(index.row()) : nullptr;
    if (!line)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (!line->person) {
        paintHeader(*painter, QRectF(option.rect), *line);
    } else {
        // A divider under every friend but the last of a section.
        const ContactLineRef after = model->lineAt(index.row() + 1);
        // The line after is null at the end of the list and has no person before a header; both
        // cases leave the divider out.
        paintRow(*painter, QRectF(option.rect), *line, option.state & QStyle::State_MouseOver, after && after->person);
    }
    painter->restore();
}

void ContactLineDelegate::paintHeader(QPainter &painter, const QRectF &rect, const ContactLine &line) const
{
    painter.fillRect(rect, theme_.colours().tabBarBg);
    const QFont font = theme_.font(OvixTextRole::bodySmall);
    painter.setFont(font);
    painter.setPen(theme_.text(OvixTextRole::bodySmall).colour);
    // Headers also stop short of the index bar, and the same width limits the elided title.
    const QRectF text = rect.adjusted(16, 0, -(kContactIndexWidth + 8), 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(line.text, Qt::ElideRight, text.width()));
}

void ContactLineDelegate::paintRow(QPainter &painter, const QRectF &rect, const ContactLine &line, bool hovered,
                                   bool divider) const
{
    const SkinPalette &colours = theme_.colours();
    // The surface goes down first and the hover fill on top of it, so a translucent hover colour
    // would blend with the surface.
    painter.fillRect(rect, colours.surface);
    if (hovered)
        painter.fillRect(rect, colours.softFill);
    const ContactRowGeometry geometry = contactRowGeometry(rect);
    AvatarSpec spec;
    spec.size = 40;
    spec.name = line.text;
    spec.imageUrl = line.face;
    QPixmap picture;
    // Until a picture has arrived the pixmap stays null, and avatarLook() is told so through its
    // second argument.
    if (line.face && faces_) {
        if (const std::optional<QPixmap> arrived = faces_->picture(*line.face))
            picture = *arrived;
    }
    painter.save();
    // The avatar is painted at the origin of a shifted painter; the restore after it brings back
    // the row coordinates that the name and the divider use.
    painter.translate(geometry.avatar.topLeft());
    AvatarPaint::person(painter, QRectF(QPointF(0, 0), geometry.avatar.size()), avatarLook(spec, !picture.isNull()),
                        picture, theme_);
    painter.restore();
    QFont font = theme_.font(OvixTextRole::bodyLarge);
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(colours.textPrimary);
    painter.drawText(geometry.name, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(line.text, Qt::ElideRight, geometry.name.width()));
    // The divider starts under the name, not under the face, and runs on to the row's right edge,
    // beneath the index bar.
    if (divider)
        painter.fillRect(QRectF(geometry.name.left(), rect.bottom() - 1, rect.right() - geometry.name.left(), 1),
                         colours.divider);
}

} // namespace orvane
