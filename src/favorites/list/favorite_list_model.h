#pragma once

#include "favorites/favorite_kind.h"
#include "core/records/favourite_records.h"

#include <QAbstractListModel>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <memory>

namespace orvane {

// What one row of the list shows, worked out once when its page arrives.
struct FavoriteListRow
{
    FavoriteItem item;
    QString title;     // displayTitle
    QString kindLabel; // "文本", "链接", "图片" or "文件"
    QString time;      // local HH:mm of the creation
};
using FavoriteListRowRef = std::shared_ptr<const FavoriteListRow>;

// The creation time in local time as HH:mm (no date).
QString favoriteTimeText(Instant createdAt);
FavoriteListRowRef favoriteListRow(const FavoriteItem &item);

// The loaded favourites as a list, appended page by page (rows inserted, never a reset for a
// next page), followed by one trailing row while a next page loads or one is known.
class FavoriteListModel final : public QAbstractListModel
{
public:
    enum Role { KeyRole = Qt::UserRole + 1, IdRole, SelectedRole, TrailingRole };
    enum class Trailing { none, loading, spacer };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void resetRows(const QList<FavoriteItem> &items);
    void appendRows(const QList<FavoriteItem> &items);
    void setTrailing(Trailing trailing);
    // Redraws the rows whose check mark changes.
    void setSelection(bool selecting, const QSet<qint64> &selected);

    int itemCount() const { return int(rows_.size()); }
    FavoriteListRowRef rowAt(int row) const;
    int rowOf(qint64 id) const;
    bool selecting() const { return selecting_; }
    bool isSelected(qint64 id) const { return selected_.contains(id); }
    Trailing trailing() const { return trailing_; }

private:
    QList<FavoriteListRowRef> rows_;
    Trailing trailing_ = Trailing::none;
    bool selecting_ = false;
    QSet<qint64> selected_;
};

// Where the parts of a row sit, left to right: the check box (multi-select only), the kind
// icon, the title over the kind label, the time and the forward button.
struct FavoriteRowGeometry
{
    QRectF check; // empty outside multi-select
    QRectF icon;
    QRectF title;
    QRectF kind;
    QRectF time;
    QRectF forward;
};
inline constexpr int kFavoriteRowHeight = 64;
inline constexpr int kFavoriteTrailingHeight = 40;
FavoriteRowGeometry favoriteRowGeometry(const QRectF &row, bool selecting);

} // namespace orvane
