/*
 * Holds the friend rows with their ticks and paints them. setRows() resets the model when the
 * accounts or their order differ, and otherwise signals just the rows whose content changed, so
 * ticking one friend leaves the view's scroll position alone. The delegate takes whole rows
 * through rowAt() instead of asking data() for each role, which ties it to this model class.
 * Nothing here toggles a tick; it arrives with the rows.
 */
#include "friends/contact_multi_picker_list.h"

#include "friends/friend_faces.h"
#include "ui/kit/avatar_geometry.h"
#include "ui/kit/avatar_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace orvane {

int ContactPickModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ContactPickModel::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1, for which rowAt() gives null, so it ends in an empty value.
    const FriendPickRowRef row = rowAt(index.row());
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row->name;
    case KeyRole:
        return QStringLiteral("contactPick-") + row->person.accid;
    case CheckKeyRole:
        return QStringLiteral("contactPickCheck-") + row->person.accid;
    case AccidRole:
        return row->person.accid;
    case CheckedRole:
        return row->checked;
    default:
        return {};
    }
}

// Going from accounts a, b to b, a resets the model, though the size is the same. Going from a, b
// to a, b with b ticked sends one dataChanged, for row 1.
void ContactPickModel::setRows(QList<FriendPickRowRef> rows)
{
    bool sameRows = rows.size() == rows_.size();
    // The size is compared first and the loop stops at the first difference, so at(i) stays within
    // both lists.
    for (qsizetype i = 0; sameRows && i < rows.size(); ++i)
        sameRows = rows.at(i)->person.accid == rows_.at(i)->person.accid;
    if (!sameRows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Compares the rows' contents, not their pointers, so a newly built but equal row causes
        // no repaint.
        if (*rows.at(i) == *rows_.at(i))
            continue;
        rows_[i] = rows.at(i);
        const QModelIndex at = index(int(i));
        Q_EMIT dataChanged(at, at);
    }
}

FriendPickRowRef ContactPickModel::rowAt(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_.at(row) : nullptr;
}

int ContactPickModel::rowOf(const QString &accid) const
{
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (rows_.at(i)->person.accid == accid)
            return int(i);
    }
    return -1;
}

ContactPickDelegate::ContactPickDelegate(OvixTheme theme, QPointer<FriendFaces> faces, QObject *parent)
    : QStyledItemDelegate(parent), theme_(std::move(theme)), faces_(std::move(faces))
{
}

QSize ContactPickDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kFriendPickRowHeight};
}

void ContactPickDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Behind a proxy model the cast gives null and nothing is painted.
    const auto *model = dynamic_cast<const ContactPickModel *>(index.model());
    const FriendPickRowRef row = model ? model->rowAt(index.row()) : nullptr;
    if (!row)
        return;
    const SkinPalette &colours = theme_.colours();
    const QRectF rect(option.rect);
    const bool enabled = option.state & QStyle::State_Enabled;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The hover fill is left out while disabled, so a list that takes no clicks doesn't react to
    // the mouse.
    if (enabled && (option.state & QStyle::State_MouseOver))
        painter->fillRect(rect, colours.softFill);
    const FriendPickRowGeometry geometry = friendPickRowGeometry(rect, true);

    AvatarSpec spec;
    spec.size = 40;
    spec.name = row->name;
    spec.imageUrl = row->face;
    spec.radius = 8;
    QPixmap picture;
    // A face that has not arrived leaves the pixmap null, and avatarLook() chooses the look from
    // that.
    if (row->face && faces_) {
        if (const std::optional<QPixmap> arrived = faces_->picture(*row->face))
            picture = *arrived;
    }
    painter->save();
    painter->translate(geometry.avatar.topLeft());
    AvatarPaint::person(*painter, QRectF(QPointF(0, 0), geometry.avatar.size()), avatarLook(spec, !picture.isNull()),
                        picture, theme_);
    painter->restore();

    QFont font = theme_.font(OvixTextRole::bodyLarge);
    font.setPixelSize(15);
    painter->setFont(font);
    painter->setPen(enabled ? colours.textPrimary : colours.textHint);
    const QString name = QFontMetricsF(font).elidedText(row->name, Qt::ElideRight, geometry.name.width());
    painter->drawText(geometry.name, Qt::AlignLeft | Qt::AlignVCenter, name);

    // Drawn 1 inside the check area on each side, because the 1.5 wide outline reaches 0.75 beyond
    // the box it follows.
    const QRectF box = geometry.check.adjusted(1, 1, -1, -1);
    if (row->checked) {
        painter->setPen(Qt::NoPen);
        QColor fill = colours.accent;
        // Only the fill fades when disabled; the tick over it keeps its full colour.
        if (!enabled)
            fill.setAlphaF(0.45f);
        painter->setBrush(fill);
        painter->drawRoundedRect(box, 4, 4);
        QPainterPath tick;
        // The tick's points are fractions of the box, so it scales along. In a box of 18 they fall
        // at about 4.3, 9.4, then 7.7, 12.6, then 13.9, 5.8.
        tick.moveTo(box.left() + box.width() * 0.24, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.70);
        tick.lineTo(box.left() + box.width() * 0.77, box.top() + box.height() * 0.32);
        painter->setPen(QPen(colours.onAccent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The brush still holds the accent fill; left on, it would fill the area between the
        // tick's two strokes.
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(tick);
    } else {
        painter->setPen(QPen(colours.textHint, 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(box, 4, 4);
    }
    // Drawn under each row, the last one included, from the name's left edge to the row's right
    // edge.
    painter->fillRect(QRectF(geometry.name.left(), rect.bottom() - 1, rect.right() - geometry.name.left(), 1),
                      colours.divider);
    painter->restore();
}

} // namespace orvane
