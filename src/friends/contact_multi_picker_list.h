#pragma once

#include "friends/friend_picker_list.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>

namespace orvane {

class FriendFaces;

// The rows of the contact multi-picker; a change of ticks alone signals only the rows it touches.
class ContactPickModel final : public QAbstractListModel
{
public:
    // KeyRole "contactPick-" and the account id; CheckKeyRole "contactPickCheck-" and the
    // account id; AccidRole the account id; CheckedRole whether it is in the selection.
    enum Role { KeyRole = Qt::UserRole + 1, CheckKeyRole, AccidRole, CheckedRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void setRows(QList<FriendPickRowRef> rows);
    FriendPickRowRef rowAt(int row) const;
    int rowOf(const QString &accid) const;

private:
    QList<FriendPickRowRef> rows_;
};

// Paints a multi-picker row: the 40 face with corners of 8, the name on one line and the
// check box, which only shows the tick (the row takes the click).
class ContactPickDelegate final : public QStyledItemDelegate
{
public:
    ContactPickDelegate(OvixTheme theme, QPointer<FriendFaces> faces, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    OvixTheme theme_;
    QPointer<FriendFaces> faces_;
};

} // namespace orvane
