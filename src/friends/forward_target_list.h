#pragma once

#include "friends/forward_target.h"
#include "ui/theme/ovix_theme.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QStyledItemDelegate>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
class FriendFaces;

// One row of the forward picker's list: a notice, a section title, a friend or a team.
struct ForwardPickRow
{
    enum class Kind { notice, section, contact, team };

    Kind kind = Kind::contact;
    QString key;      // the row's stable key
    QString checkKey; // the check box's key (friend and team rows)
    QString title;    // the notice, the section or the display name
    QString subtitle; // a team's member count
    std::optional<QString> face; // the absolute display-size picture
    QList<TeamAvatarFace> faces; // a team's member faces
    bool checked = false;
    ForwardTarget target; // what a click on a friend or team row chooses

    bool operator==(const ForwardPickRow &) const = default;
};
using ForwardPickRowRef = std::shared_ptr<const ForwardPickRow>;

// What the list shows for a catalog: the notices, then "联络人" with one row per friend, then
// "群" with one row per team; a section without rows is left out. Faces are the display-size
// pictures made absolute by `client` (none: no pictures).
QList<ForwardPickRowRef> forwardPickRows(const ForwardCatalog &catalog, const std::optional<ForwardTarget> &chosen,
                                         const std::optional<QString> &friendsNotice,
                                         const std::optional<QString> &teamsNotice, const CoreClient *client);

// The picker's rows as a list. A new set of rows is applied as the smallest change it can
// find: rows gone are removed, new ones inserted, and kept ones whose content changed signal
// only themselves, so the scroll position survives typing in the search.
class ForwardPickerModel final : public QAbstractListModel
{
public:
    // KeyRole the row's key; CheckKeyRole its check box's key (none for notices and sections);
    // CheckedRole whether it is the chosen target.
    enum Role { KeyRole = Qt::UserRole + 1, CheckKeyRole, CheckedRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setRows(QList<ForwardPickRowRef> rows);
    const QList<ForwardPickRowRef> &rows() const { return rows_; }
    ForwardPickRowRef rowAt(int row) const;
    int rowOf(const QString &key) const;

private:
    void resetTo(QList<ForwardPickRowRef> rows);

    QList<ForwardPickRowRef> rows_;
};

// Where a friend or team row's parts sit.
struct ForwardPickRowGeometry
{
    QRectF avatar;
    QRectF name;
    QRectF subtitle; // empty without one
    QRectF check;
};
inline constexpr int kForwardPickRowHeight = 64;
inline constexpr int kForwardSectionHeight = 32;
inline constexpr int kForwardNoticeHeight = 36;
ForwardPickRowGeometry forwardPickRowGeometry(const QRectF &row, bool subtitle);

// Paints the rows: faces of 40, one-line names, a team's member count and the check box.
class ForwardPickerDelegate final : public QStyledItemDelegate
{
public:
    ForwardPickerDelegate(OvixTheme theme, QPointer<FriendFaces> faces, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintFace(QPainter *painter, const QRectF &box, const ForwardPickRow &row) const;

    OvixTheme theme_;
    QPointer<FriendFaces> faces_;
};

} // namespace orvane
