/*
 * Holds the loaded favourites as immutable shared rows and reports their changes to Qt's views,
 * with an optional extra row at the end. That extra row isn't stored in the list: it exists
 * through the trailing state alone and sits at the index just past the last item. Selection is
 * kept as a set of ids apart from the rows, so it doesn't depend on positions. The free functions
 * prepare a row's texts and work out where its parts are placed.
 */
#include "favorites/list/favorite_list_model.h"

#include <QDateTime>

namespace orvane {

QString favoriteTimeText(Instant createdAt)
{
    // The instant is in microseconds and Qt wants milliseconds, hence the division: 1500000
    // becomes 1500.
    return QDateTime::fromMSecsSinceEpoch(createdAt / 1000, Qt::UTC).toLocalTime().toString(QStringLiteral("HH:mm"));
}

FavoriteListRowRef favoriteListRow(const FavoriteItem &item)
{
    return std::make_shared<const FavoriteListRow>(
        FavoriteListRow{item, item.displayTitle(), favoriteKindLabel(item.favType), favoriteTimeText(item.createdAt)});
}

int FavoriteListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so an item has no children of its own.
    if (parent.isValid())
        return 0;
    return int(rows_.size()) + (trailing_ == Trailing::none ? 0 : 1);
}

QVariant FavoriteListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // Past the items lies the trailing row. It has no FavoriteListRow, so it answers just the role
    // that identifies it.
    if (index.row() >= rows_.size())
        return role == TrailingRole ? QVariant(int(trailing_)) : QVariant();
    const FavoriteListRow &row = *rows_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.title;
    case Qt::AccessibleTextRole:
        if (!selecting_)
            return row.title;
        return (selected_.contains(row.item.id) ? QStringLiteral("已选") : QStringLiteral("未选")) +
               QStringLiteral("，") + row.title;
    case KeyRole:
        return QStringLiteral("favorite-") + QString::number(row.item.id);
    case IdRole:
        return row.item.id;
    case SelectedRole:
        return selected_.contains(row.item.id);
    case TrailingRole:
        return int(Trailing::none);
    default:
        return {};
    }
}

void FavoriteListModel::resetRows(const QList<FavoriteItem> &items)
{
    // The trailing state, the mode and the selected ids outlive a reset; only the items are
    // replaced.
    beginResetModel();
    rows_.clear();
    rows_.reserve(items.size());
    for (const FavoriteItem &item : items)
        rows_.append(favoriteListRow(item));
    endResetModel();
}

void FavoriteListModel::appendRows(const QList<FavoriteItem> &items)
{
    if (items.isEmpty())
        return;
    const int first = int(rows_.size());
    // Qt expects the last index inclusive: 10 items after 20 are announced as 20 to 29. A trailing
    // row moves from 20 to 30.
    beginInsertRows({}, first, first + int(items.size()) - 1);
    for (const FavoriteItem &item : items)
        rows_.append(favoriteListRow(item));
    endInsertRows();
}

void FavoriteListModel::setTrailing(Trailing trailing)
{
    if (trailing == trailing_)
        return;
    const int at = int(rows_.size());
    // rowCount depends on trailing_, so showing or hiding the row must change the field between
    // the begin and end calls. Swapping one visible kind for another keeps the count and needs
    // just a data change.
    if (trailing_ == Trailing::none) {
        beginInsertRows({}, at, at);
        trailing_ = trailing;
        endInsertRows();
    } else if (trailing == Trailing::none) {
        beginRemoveRows({}, at, at);
        trailing_ = trailing;
        endRemoveRows();
    } else {
        trailing_ = trailing;
        Q_EMIT dataChanged(index(at), index(at));
    }
}

void FavoriteListModel::setSelection(bool selecting, const QSet<qint64> &selected)
{
    if (selecting == selecting_ && selected == selected_)
        return;
    const bool modeChanged = selecting != selecting_;
    const QSet<qint64> before = selected_;
    selecting_ = selecting;
    selected_ = selected;
    // Without items the range below would end at row -1.
    if (rows_.isEmpty())
        return;
    // Switching the mode affects each item's row, not just the ticked ones, so the whole range is
    // announced.
    if (modeChanged) {
        Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1));
        return;
    }
    for (int i = 0; i < rows_.size(); ++i) {
        const qint64 id = rows_[i]->item.id;
        // Going from ids {1, 2} to {2, 3} announces the rows of 1 and 3 and leaves 2 alone.
        if (before.contains(id) != selected_.contains(id))
            Q_EMIT dataChanged(index(i), index(i));
    }
}

FavoriteListRowRef FavoriteListModel::rowAt(int row) const
{
    // The trailing row and any index out of range give null, so callers must test the result.
    return row >= 0 && row < rows_.size() ? rows_[row] : nullptr;
}

int FavoriteListModel::rowOf(qint64 id) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i]->item.id == id)
            return i;
    return -1;
}

FavoriteRowGeometry favoriteRowGeometry(const QRectF &row, bool selecting)
{
    // In a row 360 wide and 64 high at the origin, the icon spans 16 to 56 and the title starts at
    // 68. From the right, the forward button starts at 312 and the time at 264, so the title ends
    // at 256 and is 188 wide. Multi-select moves the icon and texts right by 32, leaving 156.
    FavoriteRowGeometry at;
    double x = row.left() + 16;
    const double middle = row.center().y();
    if (selecting) {
        at.check = QRectF(x, middle - 10, 20, 20);
        x += 20 + 12;
    }
    at.icon = QRectF(x, middle - 20, 40, 40);
    x += 40 + 12;
    at.forward = QRectF(row.right() - 8 - 40, middle - 20, 40, 40);
    at.time = QRectF(at.forward.left() - 4 - 44, middle - 10, 44, 20);
    const double textRight = at.time.left() - 8;
    // In a very narrow row the fixed parts meet, and the text width stops at zero instead of
    // turning negative.
    at.title = QRectF(x, middle - 20, qMax(0.0, textRight - x), 22);
    at.kind = QRectF(x, middle + 3, qMax(0.0, textRight - x), 18);
    return at;
}

} // namespace orvane
