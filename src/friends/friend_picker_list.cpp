/*
 * Turns friends into the rows of a picker list and paints them. friendPickRows() builds immutable
 * shared rows, FriendPickerModel holds them and answers for them by role, and the delegate reads
 * the row back from the model to paint it. Layout comes from friendPickRowGeometry(), which gives
 * the delegate the boxes it hands to the painting helpers for face, name and check box. Faces are
 * looked up at paint time, so a picture that arrives later shows on the next repaint without new
 * rows.
 */
#include "friends/friend_picker_list.h"

#include "friends/friend_faces.h"
#include "ui/kit/avatar_geometry.h"
#include "ui/kit/avatar_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace orvane {

QList<FriendPickRowRef> friendPickRows(const QList<FriendInfo> &people, const CoreClient *client, bool checkable,
                                       const std::function<bool(const QString &accid)> &selected)
{
    QList<FriendPickRowRef> rows;
    rows.reserve(people.size());
    for (const FriendInfo &person : people) {
        auto row = std::make_shared<FriendPickRow>();
        row->person = person;
        row->name = person.displayName();
        row->face = client ? friendFaceUrl(*client, person) : std::nullopt;
        row->checkable = checkable;
        // `selected` is not called for rows without a check box, so a single pick list never
        // carries a tick.
        row->checked = checkable && selected(person.accid);
        rows.append(std::move(row));
    }
    return rows;
}

FriendPickerModel::FriendPickerModel(QObject *parent)
    : FriendPickerModel(QStringLiteral("friendPick-"), QStringLiteral("friendPickCheck-"), parent)
{
}

FriendPickerModel::FriendPickerModel(QString keyPrefix, QString checkKeyPrefix, QObject *parent)
    : QAbstractListModel(parent), keyPrefix_(std::move(keyPrefix)), checkKeyPrefix_(std::move(checkKeyPrefix))
{
}

int FriendPickerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant FriendPickerModel::data(const QModelIndex &index, int role) const
{
    const FriendPickRowRef row = rowAt(index.row());
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row->name;
    case KeyRole:
        return keyPrefix_ + row->person.accid;
    case CheckKeyRole:
        return row->checkable ? QVariant(checkKeyPrefix_ + row->person.accid) : QVariant();
    case AccidRole:
        return row->person.accid;
    case CheckedRole:
        return row->checked;
    default:
        return {};
    }
}

// Keeps scroll position and current index where it can: a model reset is sent only when the
// accounts or their order differ. Ticking the second of three friends signals row 1 alone, while a
// search that narrows three to two resets. Rows must not be null, since both lists are
// dereferenced here. Replacing an empty list with an empty one signals nothing.
void FriendPickerModel::setRows(QList<FriendPickRowRef> rows)
{
    bool sameRows = rows.size() == rows_.size();
    for (qsizetype i = 0; sameRows && i < rows.size(); ++i)
        sameRows = rows.at(i)->person.accid == rows_.at(i)->person.accid;
    if (!sameRows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    // The same friends in the same order: only the rows whose look changed repaint.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Compares the contents, not the pointers: friendPickRows() makes new objects on each
        // call, so pointers would differ even for a row that looks the same.
        if (*rows.at(i) == *rows_.at(i))
            continue;
        // The new row is stored before the signal, because views read the model again in answer to
        // it.
        rows_[i] = rows.at(i);
        const QModelIndex at = index(int(i));
        Q_EMIT dataChanged(at, at);
    }
}

// Null for a row out of range, which data() and the delegate's paint() rely on instead of checking
// bounds themselves.
FriendPickRowRef FriendPickerModel::rowAt(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_.at(row) : nullptr;
}

// The first row of that account, or -1 when it is not among the rows now set, as when a search
// hides it.
int FriendPickerModel::rowOf(const QString &accid) const
{
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (rows_.at(i)->person.accid == accid)
            return int(i);
    }
    return -1;
}

// Works inwards from both edges and leaves the name what remains. For a 300 by 60 row at the
// origin the avatar is at (16, 10), the check box at (264, 20), and the name runs from 68 to 252,
// or to 284 without a check box. The name's width stops at 0 in a row too narrow for it.
FriendPickRowGeometry friendPickRowGeometry(const QRectF &row, bool checkable)
{
    FriendPickRowGeometry geometry;
    geometry.avatar = QRectF(row.left() + 16, row.top() + (row.height() - 40) / 2, 40, 40);
    double right = row.right() - 16;
    if (checkable) {
        geometry.check = QRectF(right - 20, row.top() + (row.height() - 20) / 2, 20, 20);
        right = geometry.check.left() - 12;
    }
    const double left = geometry.avatar.right() + 12;
    geometry.name = QRectF(left, row.top(), qMax(0.0, right - left), row.height());
    return geometry;
}

// Null when the person has no address, `faces` is gone or the picture has not arrived; callers
// test isNull().
QPixmap friendPickPicture(FriendFaces *faces, const std::optional<QString> &face)
{
    if (face && faces) {
        if (const std::optional<QPixmap> arrived = faces->picture(*face))
            return *arrived;
    }
    return {};
}

void paintFriendPickFace(QPainter &painter, const QRectF &box, const QString &name, const std::optional<QString> &face,
                         std::optional<double> radius, FriendFaces *faces, const OvixTheme &theme)
{
    AvatarSpec spec;
    spec.size = 40;
    spec.name = name;
    spec.imageUrl = face;
    spec.radius = radius;
    const QPixmap picture = friendPickPicture(faces, face);
    painter.save();
    // The avatar is painted from a local origin, so the painter moves to the box first; save and
    // restore keep that shift from the parts painted next.
    painter.translate(box.topLeft());
    AvatarPaint::person(painter, QRectF(QPointF(0, 0), box.size()), avatarLook(spec, !picture.isNull()), picture, theme);
    painter.restore();
}

void paintFriendPickName(QPainter &painter, const QRectF &box, const QString &name, const QFont &font,
                         const QColor &colour)
{
    painter.setFont(font);
    painter.setPen(colour);
    // The text is measured with the same font that paints it, otherwise the elided name could
    // overrun the box.
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(name, Qt::ElideRight, box.width()));
}

void paintFriendPickCheck(QPainter &painter, const QRectF &cell, bool checked, const QColor &fill,
                          const SkinPalette &colours, bool round)
{
    // The inset leaves room for the outline's 1.5 px pen, which reaches 0.75 px beyond the box on
    // each side. A 20 px cell gives an 18 px box.
    const QRectF box = cell.adjusted(1, 1, -1, -1);
    const auto outline = [&] {
        if (round)
            painter.drawEllipse(box);
        else
            painter.drawRoundedRect(box, 4, 4);
    };
    if (!checked) {
        painter.setPen(QPen(colours.textHint, 1.5));
        painter.setBrush(Qt::NoBrush);
        outline();
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    outline();
    QPainterPath tick;
    // The tick's corners are fractions of the box, so it scales with the cell. In a 20 px cell at
    // the origin it starts near (5.3, 10.4), turns at (8.7, 13.6) and ends at (14.9, 6.8).
    tick.moveTo(box.left() + box.width() * 0.24, box.top() + box.height() * 0.52);
    tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.70);
    tick.lineTo(box.left() + box.width() * 0.77, box.top() + box.height() * 0.32);
    painter.setPen(QPen(colours.onAccent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
}

FriendPickerDelegate::FriendPickerDelegate(OvixTheme theme, QPointer<FriendFaces> faces, QObject *parent,
                                           std::optional<double> faceRadius)
    : QStyledItemDelegate(parent), theme_(std::move(theme)), faces_(std::move(faces)), faceRadius_(faceRadius)
{
}

QSize FriendPickerDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The height is the same for every row, which is what lets the page turn on uniform item
    // sizes.
    return {option.rect.width(), kFriendPickRowHeight};
}

void FriendPickerDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Rows come straight from FriendPickerModel and not through roles, so a view on another model,
    // a proxy included, would paint nothing here.
    const auto *model = dynamic_cast<const FriendPickerModel *>(index.model());
    const FriendPickRowRef row = model ? model->rowAt(index.row()) : nullptr;
    if (!row)
        return;
    const SkinPalette &colours = theme_.colours();
    const QRectF rect(option.rect);
    const bool enabled = option.state & QStyle::State_Enabled;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (enabled && (option.state & QStyle::State_MouseOver))
        painter->fillRect(rect, colours.softFill);
    const FriendPickRowGeometry geometry = friendPickRowGeometry(rect, row->checkable);
    paintFriendPickFace(*painter, geometry.avatar, row->name, row->face, faceRadius_, faces_, theme_);

    QFont font = theme_.font(OvixTextRole::bodyLarge);
    font.setPixelSize(15);
    paintFriendPickName(*painter, geometry.name, row->name, font, enabled ? colours.textPrimary : colours.textHint);

    if (row->checkable) {
        QColor fill = colours.accent;
        if (!enabled)
            fill.setAlphaF(0.45f);
        paintFriendPickCheck(*painter, geometry.check, row->checked, fill, colours, false);
    }
    // The divider is the row's last pixel line and starts under the name, not the avatar: in the
    // 300 by 60 example it runs from x 68 to 300 at y 59. It is painted last, so the hover fill
    // does not cover it.
    painter->fillRect(QRectF(geometry.name.left(), rect.bottom() - 1, rect.right() - geometry.name.left(), 1),
                      colours.divider);
    painter->restore();
}

} // namespace orvane
