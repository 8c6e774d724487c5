#pragma once

#include "core/records/friend_records.h"
#include "ui/theme/ovix_theme.h"

#include <QAbstractListModel>
#include <QList>
#include <QListView>
#include <QPointer>
#include <QRectF>
#include <QStyledItemDelegate>
#include <memory>
#include <optional>

namespace orvane {

class FriendFaces;

// One row of the friend picker.
struct FriendPickRow
{
    FriendInfo person;
    QString name; // the display name
    std::optional<QString> face; // the absolute display-size avatar address
    bool checkable = false;      // multi pick shows a check box
    bool checked = false;

    bool operator==(const FriendPickRow &) const = default;
};
using FriendPickRowRef = std::shared_ptr<const FriendPickRow>;

// The shown friends as a list; a change of ticks alone signals only the rows it touches.
class FriendPickerModel final : public QAbstractListModel
{
public:
    // KeyRole "friendPick-" and the account id; CheckKeyRole "friendPickCheck-" and the account
    // id (none in single pick); AccidRole the account id; CheckedRole the tick.
    enum Role { KeyRole = Qt::UserRole + 1, CheckKeyRole, AccidRole, CheckedRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void setRows(QList<FriendPickRowRef> rows);
    const QList<FriendPickRowRef> &rows() const { return rows_; }
    FriendPickRowRef rowAt(int row) const;
    int rowOf(const QString &accid) const;

private:
    QList<FriendPickRowRef> rows_;
};

// Where a picker row's parts sit in a row rectangle.
struct FriendPickRowGeometry
{
    QRectF avatar;
    QRectF name;
    QRectF check; // empty without a check box
};
inline constexpr int kFriendPickRowHeight = 60;
FriendPickRowGeometry friendPickRowGeometry(const QRectF &row, bool checkable);

// Paints a picker row: the 40 face, the name on one line, the check box in multi pick.
class FriendPickerDelegate final : public QStyledItemDelegate
{
public:
    FriendPickerDelegate(OvixTheme theme, QPointer<FriendFaces> faces, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    OvixTheme theme_;
    QPointer<FriendFaces> faces_;
};

} // namespace orvane
