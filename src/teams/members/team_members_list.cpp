/*
 * Draws the members list and turns clicks on it into calls for a row or its menu. One function,
 * teamMemberRowGeometry, places every part of a member row, and painting, hit testing and
 * keyRect() all go through it, so what is drawn and what reacts stay in the same place. The
 * delegate reads whole rows from TeamMembersModel, and the view passes account ids to its
 * callbacks and changes no member itself.
 */
#include "teams/members/team_members_list.h"

#include "friends/friend_page_kit.h"
#include "friends/friend_picker_list.h"

#include <QMouseEvent>
#include <QPainter>

namespace orvane {

// A 360 by 64 row at the origin without flags puts the avatar at x 16 to 56 and the text at 68 to
// 344, 276 wide. A menu takes x 312 to 352 and ends the text at 308. In batch mode the check sits
// at 16 to 36, which moves the avatar to 48 and the text to 100. Rectangles that do not apply stay
// empty.
TeamMemberRowGeometry teamMemberRowGeometry(const QRectF &row, bool batch, bool menu)
{
    TeamMemberRowGeometry geometry;
    double left = row.left() + 16;
    if (batch) {
        geometry.check = QRectF(left, row.top() + (row.height() - 20) / 2, 20, 20);
        left = geometry.check.right() + 12;
    }
    geometry.avatar = QRectF(left, row.top() + (row.height() - 40) / 2, 40, 40);
    double right = row.right() - 16;
    // Batch mode wins over the menu, so a row with both flags has a check and no menu area.
    if (menu && !batch) {
        geometry.menu = QRectF(row.right() - 8 - 40, row.top() + (row.height() - 40) / 2, 40, 40);
        right = geometry.menu.left() - 4;
    }
    const double textLeft = geometry.avatar.right() + 12;
    // In a row too narrow for any text the width stops at 0 instead of turning negative.
    const double width = qMax(0.0, right - textLeft);
    const double middle = row.top() + row.height() / 2;
    geometry.title = QRectF(textLeft, middle - 22, width, 22);
    geometry.subtitle = QRectF(textLeft, middle + 1, width, 18);
    return geometry;
}

TeamMembersDelegate::TeamMembersDelegate(OvixTheme theme, QPointer<FriendFaces> faces, QObject *parent)
    : QStyledItemDelegate(parent), theme_(std::move(theme)), faces_(std::move(faces))
{
}

// The delegate answers two heights, which is why the view must not assume uniform items.
QSize TeamMembersDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool heading = index.data(TeamMembersModel::HeadingRole).toBool();
    return {option.rect.width(), heading ? kTeamMemberHeadingHeight : kTeamMemberRowHeight};
}

void TeamMembersDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Under another kind of model there is no row to read, so nothing is painted. This return
    // comes before save(), and the later ones restore the painter first.
    const auto *model = dynamic_cast<const TeamMembersModel *>(index.model());
    const TeamMemberRowRef row = model ? model->rowAt(index.row()) : nullptr;
    if (!row)
        return;
    const SkinPalette &colours = theme_.colours();
    const QRectF rect(option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QFont small = theme_.font(OvixTextRole::bodyLarge);
    small.setPixelSize(13);
    if (row->kind == TeamMemberRow::Kind::Heading) {
        painter->fillRect(rect, colours.pageBg);
        paintFriendPickName(*painter, rect.adjusted(16, 8, -16, 0), row->title, small, colours.textSecondary);
        painter->restore();
        return;
    }
    painter->fillRect(rect, colours.surface);
    const bool enabled = row->enabled;
    // A disabled row gets no hover fill, matching mouseReleaseEvent, which ignores clicks on it.
    if (enabled && (option.state & QStyle::State_MouseOver))
        painter->fillRect(rect, colours.softFill);
    const TeamMemberRowGeometry geometry = teamMemberRowGeometry(rect, row->batch, row->menu);
    if (row->batch) {
        // The check is painted before the painter's opacity drops, so a disabled one fades through
        // its own fill colour at 0.45.
        QColor fill = colours.accent;
        if (!enabled)
            fill.setAlphaF(0.45f);
        paintFriendPickCheck(*painter, geometry.check, row->checked, fill, colours, true);
    }
    if (!enabled)
        painter->setOpacity(0.55);
    paintFriendPickFace(*painter, geometry.avatar, row->title, row->face, std::nullopt, faces_, theme_);
    QFont title = theme_.font(OvixTextRole::bodyLarge);
    title.setPixelSize(15);
    paintFriendPickName(*painter, geometry.title, row->title, title, colours.textPrimary);
    small.setPixelSize(12);
    paintFriendPickName(*painter, geometry.subtitle, row->subtitle, small, colours.textSecondary);
    // Full opacity returns here, so the menu dots and the divider look the same on disabled rows.
    painter->setOpacity(1);
    if (row->menu && !row->batch) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(colours.textSecondary);
        const QPointF centre = geometry.menu.center();
        // Three dots of radius 1.8, centred 6 pixels apart around the middle of the menu area.
        for (int dot = -1; dot <= 1; ++dot)
            painter->drawEllipse(centre + QPointF(dot * 6.0, 0), 1.8, 1.8);
    }
    // The line starts under the text, not the avatar, and takes the last pixel of the row's
    // height.
    painter->fillRect(QRectF(geometry.title.left(), rect.bottom() - 1, rect.right() - geometry.title.left(), 1),
                      colours.divider);
    painter->restore();
}

TeamMembersList::TeamMembersList(const OvixTheme &theme, QPointer<FriendFaces> faces, QWidget *parent)
    : QListView(parent), model_(new TeamMembersModel(this))
{
    setObjectName(QStringLiteral("teamMembers-list"));
    setupFriendPickList(this, theme.colours());
    // Rows differ only between headings and members: uniform sizes would misplace them.
    setUniformItemSizes(false);
    setModel(model_);
    setItemDelegate(new TeamMembersDelegate(theme, faces, this));
    repaintOnFaces(faces, this);
}

// Has a side effect: the row is scrolled into view first, because visualRect() answers in viewport
// coordinates and these change with scrolling. An unknown key gives an empty rectangle, as does a
// menu key in batch mode or a check key outside it.
QRect TeamMembersList::keyRect(const QString &key)
{
    const int at = model_->rowOfKey(key);
    if (at < 0)
        return {};
    const QModelIndex index = model_->index(at);
    scrollTo(index);
    const QRect row = visualRect(index);
    const TeamMemberRowRef shown = model_->rowAt(at);
    const TeamMemberRowGeometry geometry = teamMemberRowGeometry(QRectF(row), shown->batch, shown->menu);
    if (key.startsWith(QLatin1String("teamAllMenu-")))
        return geometry.menu.toAlignedRect();
    if (key.startsWith(QLatin1String("teamAllCheck-")))
        return geometry.check.toAlignedRect();
    return row;
}

void TeamMembersList::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class goes first, so the view finishes its own press handling before a callback can
    // change the list.
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // A release outside the rows gives an invalid index with row -1, and the handler relies on
    // rowAt() answering null for it.
    const QModelIndex index = indexAt(event->position().toPoint());
    const TeamMemberRowRef row = model_->rowAt(index.row());
    if (!row || row->kind != TeamMemberRow::Kind::Member || !row->enabled)
        return;
    const TeamMemberRowGeometry geometry = teamMemberRowGeometry(QRectF(visualRect(index)), row->batch, row->menu);
    // The callback gets a separate copy of the id, which stays valid even if it rebuilds the
    // model's rows.
    const QString accid = row->accid;
    // In batch mode the menu rectangle is empty and contains no point, so the whole row counts as
    // a tap. Otherwise a click on the menu never falls through to onTap_, even with no menu
    // handler set.
    if (row->menu && geometry.menu.contains(event->position())) {
        if (onMenu_)
            onMenu_(accid);
        return;
    }
    if (onTap_)
        onTap_(accid);
}

} // namespace orvane
