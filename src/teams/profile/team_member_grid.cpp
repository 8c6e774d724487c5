/*
 * Lays out team members as a grid of square avatars with a name under each, plus an optional
 * invite tile in the last cell. Layout, painting and hit testing all go through one geometry
 * computed afresh from the current width, so they agree without any stored positions. The widget
 * fixes its own height from its width and cell count, both when the tiles change and on resize.
 * Clicks and programmatic taps end in the same callback, which gets the tile's key.
 */
#include "teams/profile/team_member_grid.h"

#include "friends/friend_faces.h"
#include "ui/kit/avatar_geometry.h"
#include "ui/kit/avatar_painter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace orvane {
namespace {

// Reserved: cellRect and tap check for this key before they look at the members, so a member tile
// must not use it.
const QString kInviteKey = QStringLiteral("teamInvite");

} // namespace

TeamGridGeometry TeamGridGeometry::forWidth(int width)
{
    TeamGridGeometry geometry;
    // A width of 64 or less gives a tile of 0, which paintEvent and cellAt take as no grid at all.
    geometry.tile = qMax(0.0, (width - 64) / double(kColumns));
    geometry.rowHeight = qCeil(geometry.tile) + kLabelGap + kLabelHeight;
    return geometry;
}

QRect TeamGridGeometry::cell(int index) const
{
    const int row = index / kColumns;
    const int column = index % kColumns;
    // Rounded from the exact product, so the fraction lost in one column does not add up across
    // the row.
    const int x = qRound(column * (tile + kGap));
    return QRect(x, row * (rowHeight + kRowGap), qCeil(tile), rowHeight);
}

int TeamGridGeometry::height(int cells) const
{
    if (cells <= 0)
        return 0;
    // Rounds up, so a single cell past a full row adds a row; gaps lie only between rows, hence
    // one fewer than rows.
    const int rows = (cells + kColumns - 1) / kColumns;
    return rows * rowHeight + (rows - 1) * kRowGap;
}

std::optional<int> TeamGridGeometry::cellAt(const QPoint &point, int cells) const
{
    // Negative values are turned away first because integer division rounds toward zero and would
    // put -5 in row 0.
    if (tile <= 0 || point.x() < 0 || point.y() < 0)
        return std::nullopt;
    const int row = point.y() / (rowHeight + kRowGap);
    const int column = int(point.x() / (tile + kGap));
    // Without this a point right of the last column would count as the first cell of the next row.
    if (column >= kColumns)
        return std::nullopt;
    const int index = row * kColumns + column;
    // The division gives each cell the gap after it; the contains test takes the gaps out again.
    if (index >= cells || !cell(index).contains(point))
        return std::nullopt;
    return index;
}

QList<qreal> teamInviteDashPattern()
{
    // Pen units of a 1 px pen are pixels.
    return {3.0, 2.5};
}

TeamMemberGrid::TeamMemberGrid(const OvixTheme &theme, QPointer<FriendFaces> faces, QWidget *parent)
    : QWidget(parent), theme_(theme), faces_(std::move(faces))
{
    setObjectName(QStringLiteral("teamMemberGrid"));
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (faces_)
        connect(faces_, &FriendFaces::arrived, this, [this] { update(); });
}

void TeamMemberGrid::setTiles(QList<TeamGridTile> tiles, bool invite)
{
    tiles_ = std::move(tiles);
    invite_ = invite;
    setAccessibleName(QStringLiteral("群成员 %1 人").arg(tiles_.size()));
    setFixedHeight(heightForWidth(width()));
    updateGeometry();
    update();
}

// Keys come in cell order, so a key's position here is its index in the grid.
QStringList TeamMemberGrid::keys() const
{
    QStringList keys;
    keys.reserve(cells());
    for (const TeamGridTile &tile : tiles_)
        keys.append(tile.key);
    if (invite_)
        keys.append(kInviteKey);
    return keys;
}

QRect TeamMemberGrid::cellRect(const QString &key) const
{
    const TeamGridGeometry geometry = TeamGridGeometry::forWidth(width());
    if (key == kInviteKey)
        return invite_ ? geometry.cell(int(tiles_.size())) : QRect();
    for (qsizetype i = 0; i < tiles_.size(); ++i)
        if (tiles_[i].key == key)
            return geometry.cell(int(i));
    return {};
}

// An unknown key is ignored, since its rectangle is empty; the invite key passes only while the
// invite tile is shown.
void TeamMemberGrid::tap(const QString &key)
{
    if (onTap_ && (key == kInviteKey ? invite_ : !cellRect(key).isEmpty()))
        onTap_(key);
}

int TeamMemberGrid::heightForWidth(int width) const
{
    return TeamGridGeometry::forWidth(width).height(cells());
}

QSize TeamMemberGrid::sizeHint() const
{
    return {width(), heightForWidth(width())};
}

void TeamMemberGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int height = heightForWidth(width());
    // Fixing the height causes another resize; the comparison ends that after one step.
    if (height != this->height())
        setFixedHeight(height);
}

void TeamMemberGrid::paintEvent(QPaintEvent *event)
{
    const TeamGridGeometry geometry = TeamGridGeometry::forWidth(width());
    if (geometry.tile <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const SkinPalette &colours = theme_.colours();
    QFont font = theme_.font(OvixTextRole::bodySmall);
    font.setPixelSize(11);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int total = cells();
    // Only the rows that the exposed part touches.
    const int stride = geometry.rowHeight + TeamGridGeometry::kRowGap;
    const QRect exposed = event->rect();
    const int firstRow = qMax(0, exposed.top() / stride);
    const int lastRow = exposed.bottom() / stride;
    const int first = firstRow * TeamGridGeometry::kColumns;
    // The end of the last touched row, cut to the cells that exist, as the final row may be partly
    // filled.
    const int last = qMin(total - 1, (lastRow + 1) * TeamGridGeometry::kColumns - 1);
    const int side = qCeil(geometry.tile);
    for (int index = first; index <= last; ++index) {
        const QRect cell = geometry.cell(index);
        const QRectF face(cell.x(), cell.y(), geometry.tile, geometry.tile);
        if (index >= tiles_.size()) {
            // The invite tile.
            QPen pen(colours.textHint, 1);
            pen.setDashPattern(teamInviteDashPattern());
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // Moved in by half the pen's width, so the 1 px outline lies inside the tile and is
            // not cut at the widget's edge.
            painter.drawRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
            const QPointF centre = face.center();
            QPen plus(colours.textHint, 2, Qt::SolidLine, Qt::RoundCap);
            painter.setPen(plus);
            painter.drawLine(centre + QPointF(-11, 0), centre + QPointF(11, 0));
            painter.drawLine(centre + QPointF(0, -11), centre + QPointF(0, 11));
            continue;
        }
        const TeamGridTile &tile = tiles_[index];
        AvatarSpec spec;
        spec.size = geometry.tile;
        spec.name = tile.label;
        spec.imageUrl = tile.avatarUrl;
        spec.radius = 8;
        std::optional<QPixmap> picture;
        if (tile.avatarUrl && faces_)
            picture = faces_->picture(*tile.avatarUrl);
        const AvatarLook look = avatarLook(spec, picture.has_value());
        // Saved and restored so that whatever the avatar painting sets does not reach the label,
        // which relies on the font chosen before the loop.
        painter.save();
        AvatarPaint::person(painter, face, look, picture.value_or(QPixmap()), theme_);
        painter.restore();
        painter.setPen(colours.textPrimary);
        // The label reaches 4 px past the tile on both sides: a side of 50 gives 58 px before the
        // name is elided.
        const QRect label(cell.x() - 4, cell.y() + side + TeamGridGeometry::kLabelGap, side + 8,
                          TeamGridGeometry::kLabelHeight);
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignVCenter,
                         metrics.elidedText(tile.label, Qt::ElideRight, label.width()));
    }
}

void TeamMemberGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const TeamGridGeometry geometry = TeamGridGeometry::forWidth(width());
    const std::optional<int> index = geometry.cellAt(event->position().toPoint(), cells());
    if (!index || !onTap_)
        return;
    // An index past the member tiles is the invite cell, the same order that paintEvent draws in.
    onTap_(*index < tiles_.size() ? tiles_[*index].key : kInviteKey);
}

} // namespace orvane
