/*
 * Prepares joined teams as picker rows and draws them in a list view. teamPickRows works out texts
 * and picture address ahead of time, so painting only reads finished values. The model holds the
 * rows as shared read-only pointers, and the delegate fetches a whole row from it through rowAt
 * instead of asking for one role after another. A new set of rows replaces the old one entirely.
 */
#include "teams/team_picker_list.h"

#include "friends/friend_faces.h"
#include "friends/friend_picker_list.h"

#include <QPainter>

namespace orvane {

QList<TeamPickRowRef> teamPickRows(const QList<JoinedTeamItem> &teams, const CoreClient *client)
{
    QList<TeamPickRowRef> rows;
    rows.reserve(teams.size());
    for (const JoinedTeamItem &team : teams) {
        auto row = std::make_shared<TeamPickRow>();
        row->team = team;
        // A team with id 1024 and no name gets the title "1024" but the mark "群", so its avatar
        // does not show a digit of the id.
        row->title = team.name.isEmpty() ? team.teamId : team.name;
        row->mark = team.name.isEmpty() ? QStringLiteral("群") : team.name;
        if (client && !team.icon.isEmpty())
            row->face = friendFaceUrl(*client, std::optional<QString>(team.icon));
        row->count = QString::number(team.memberCount) + QStringLiteral(" 人");
        rows.append(std::move(row));
    }
    return rows;
}

int TeamPickerModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: only the invalid root index has rows, and a row itself has no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant TeamPickerModel::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1, for which rowAt gives null, so it ends in an empty value here.
    const TeamPickRowRef row = rowAt(index.row());
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row->title;
    case KeyRole:
        return QStringLiteral("teamPick-") + row->team.teamId;
    case TeamIdRole:
        return row->team.teamId;
    default:
        return {};
    }
}

void TeamPickerModel::setRows(QList<TeamPickRowRef> rows)
{
    // The swap has to sit between the two reset calls. Attached views then discard their old
    // indexes and read everything anew.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

TeamPickRowRef TeamPickerModel::rowAt(int row) const
{
    // Out-of-range rows give null instead of failing, and callers test for that.
    return row >= 0 && row < rows_.size() ? rows_.at(row) : nullptr;
}

int TeamPickerModel::rowOf(const QString &teamId) const
{
    // Searches from the top, so the first match wins if an id occurs twice; -1 means it is not
    // among the rows.
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (rows_.at(i)->team.teamId == teamId)
            return int(i);
    }
    return -1;
}

TeamPickRowGeometry teamPickRowGeometry(const QRectF &row)
{
    TeamPickRowGeometry geometry;
    // For a row of 360 by 64 at the origin the avatar starts at (16, 12) and ends at x 56. The
    // texts then start at x 68 with a width of 360 - 16 - 68 = 276, the title spanning y 10 to 32
    // and the count y 33 to 51.
    geometry.avatar = QRectF(row.left() + 16, row.top() + (row.height() - 40) / 2, 40, 40);
    const double left = geometry.avatar.right() + 12;
    // A row too narrow for text gives width 0, not a negative one: at 80 wide, 80 - 16 - 68 would
    // be -4.
    const double width = qMax(0.0, row.right() - 16 - left);
    const double middle = row.top() + row.height() / 2;
    geometry.title = QRectF(left, middle - 22, width, 22);
    geometry.count = QRectF(left, middle + 1, width, 18);
    return geometry;
}

TeamPickerDelegate::TeamPickerDelegate(OvixTheme theme, QPointer<FriendFaces> faces, QObject *parent)
    : QStyledItemDelegate(parent), theme_(std::move(theme)), faces_(std::move(faces))
{
}

QSize TeamPickerDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kTeamPickRowHeight};
}

void TeamPickerDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The row comes from the concrete model, so with a different model, or a proxy placed in
    // between, nothing is painted.
    const auto *model = dynamic_cast<const TeamPickerModel *>(index.model());
    const TeamPickRowRef row = model ? model->rowAt(index.row()) : nullptr;
    if (!row)
        return;
    const SkinPalette &colours = theme_.colours();
    const QRectF rect(option.rect);
    // The view's painter is shared between rows, so its state is saved here and restored at the
    // end. The early return above comes before the save and keeps the two balanced.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(rect, colours.softFill);
    const TeamPickRowGeometry geometry = teamPickRowGeometry(rect);
    paintFriendPickFace(*painter, geometry.avatar, row->mark, row->face, std::nullopt, faces_, theme_);
    QFont title = theme_.font(OvixTextRole::bodyLarge);
    title.setPixelSize(15);
    paintFriendPickName(*painter, geometry.title, row->title, title, colours.textPrimary);
    QFont small = theme_.font(OvixTextRole::bodyLarge);
    small.setPixelSize(12);
    paintFriendPickName(*painter, geometry.count, row->count, small, colours.textSecondary);
    // The divider begins under the text, not under the avatar, and fills the row's last pixel
    // line: y 63 to 64 in a row that starts at 0.
    painter->fillRect(QRectF(geometry.title.left(), rect.bottom() - 1, rect.right() - geometry.title.left(), 1),
                      colours.divider);
    painter->restore();
}

} // namespace orvane
