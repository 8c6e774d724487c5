#pragma once

#include "teams/members/team_members_model.h"
#include "ui/theme/ovix_theme.h"

#include <QListView>
#include <QPointer>
#include <QRectF>
#include <QStyledItemDelegate>
#include <functional>

namespace orvane {

class FriendFaces;

inline constexpr int kTeamMemberRowHeight = 64;
inline constexpr int kTeamMemberHeadingHeight = 36;

// Where a member row's parts sit in its rectangle.
struct TeamMemberRowGeometry
{
    QRectF check; // empty outside batch mode
    QRectF avatar;
    QRectF title;
    QRectF subtitle;
    QRectF menu; // empty without a menu button
};
TeamMemberRowGeometry teamMemberRowGeometry(const QRectF &row, bool batch, bool menu);

// Paints the headings and the member rows: check box in batch mode, the 40 face, the label on
// one line over the role, the menu's three dots. Rows the viewer may not pick paint muted.
class TeamMembersDelegate final : public QStyledItemDelegate
{
public:
    TeamMembersDelegate(OvixTheme theme, QPointer<FriendFaces> faces, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    OvixTheme theme_;
    QPointer<FriendFaces> faces_;
};

// The painted members list: a tap on a row's menu button, or on the row, goes to the page by
// account id. Keys of painted parts are found with keyRect.
class TeamMembersList final : public QListView
{
public:
    TeamMembersList(const OvixTheme &theme, QPointer<FriendFaces> faces, QWidget *parent = nullptr);

    TeamMembersModel *membersModel() const { return model_; }
    void setOnTap(std::function<void(const QString &accid)> tap) { onTap_ = std::move(tap); }
    void setOnMenu(std::function<void(const QString &accid)> menu) { onMenu_ = std::move(menu); }
    // The viewport rectangle of a keyed row, menu button or check box; empty when none shows.
    QRect keyRect(const QString &key);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TeamMembersModel *model_;
    std::function<void(const QString &accid)> onTap_;
    std::function<void(const QString &accid)> onMenu_;
};

} // namespace orvane
