#pragma once

#include "core/records/team_side_records.h"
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

// One row of the team picker.
struct TeamPickRow
{
    JoinedTeamItem team;
    QString title;               // the name, or the id for a team without one
    QString mark;                // the avatar's letter source: the name, or "群"
    std::optional<QString> face; // the absolute display-size icon address
    QString count;               // "12 人"

    bool operator==(const TeamPickRow &) const = default;
};
using TeamPickRowRef = std::shared_ptr<const TeamPickRow>;

// The rows for `teams`, icons made absolute by `client` (none: no pictures).
QList<TeamPickRowRef> teamPickRows(const QList<JoinedTeamItem> &teams, const CoreClient *client);

// The shown teams as a list; rows keyed "teamPick-" and the team id.
class TeamPickerModel final : public QAbstractListModel
{
public:
    enum Role { KeyRole = Qt::UserRole + 1, TeamIdRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void setRows(QList<TeamPickRowRef> rows);
    TeamPickRowRef rowAt(int row) const;
    int rowOf(const QString &teamId) const;

private:
    QList<TeamPickRowRef> rows_;
};

// Where a team row's parts sit in a row rectangle.
struct TeamPickRowGeometry
{
    QRectF avatar;
    QRectF title;
    QRectF count;
};
inline constexpr int kTeamPickRowHeight = 64;
TeamPickRowGeometry teamPickRowGeometry(const QRectF &row);

// Paints a team row: the 40 face, the title on one line over the member count.
class TeamPickerDelegate final : public QStyledItemDelegate
{
public:
    TeamPickerDelegate(OvixTheme theme, QPointer<FriendFaces> faces, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    OvixTheme theme_;
    QPointer<FriendFaces> faces_;
};

} // namespace orvane
