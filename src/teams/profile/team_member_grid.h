#pragma once

#include "ui/theme/ovix_theme.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace orvane {

class FriendFaces;

// Where the tiles of the member strip go: five to a full row, 16 px apart, rows 12 px apart;
// a tile is its square face, 4 px, and one line of label.
struct TeamGridGeometry
{
    static constexpr int kColumns = 5;
    static constexpr int kGap = 16;
    static constexpr int kRowGap = 12;
    static constexpr int kLabelGap = 4;
    static constexpr int kLabelHeight = 14; // 11 px type at 1.15 lines, rounded up

    double tile = 0; // the face's side
    int rowHeight = 0;

    // (width − 64) / 5 for the available width.
    static TeamGridGeometry forWidth(int width);
    QRect cell(int index) const;
    int height(int cells) const;
    // The cell under a point, none between cells.
    std::optional<int> cellAt(const QPoint &point, int cells) const;
};

// One member tile: the key ("teamMember-" + account id), the label and the face's address.
struct TeamGridTile
{
    QString key;
    QString accid;
    QString label;
    std::optional<QString> avatarUrl; // absolute, display size
};

// The member strip's tiles painted in one widget, however many members there are (2,000 in a
// large team): no widget per tile, only the rows in view are painted. The dashed "+" tile
// ("teamInvite") follows the members when inviting is allowed.
class TeamMemberGrid final : public QWidget
{
public:
    TeamMemberGrid(const OvixTheme &theme, QPointer<FriendFaces> faces, QWidget *parent = nullptr);

    void setTiles(QList<TeamGridTile> tiles, bool invite);
    void setOnTap(std::function<void(const QString &key)> onTap) { onTap_ = std::move(onTap); }

    int tileCount() const { return int(tiles_.size()); }
    bool hasInvite() const { return invite_; }
    // The keys of the cells in order, the invite tile's last.
    QStringList keys() const;
    // Where a key's cell is, an empty rectangle for none.
    QRect cellRect(const QString &key) const;
    // A tap on the cell of the key, as a click there does.
    void tap(const QString &key);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int cells() const { return int(tiles_.size()) + (invite_ ? 1 : 0); }

    OvixTheme theme_;
    QPointer<FriendFaces> faces_;
    QList<TeamGridTile> tiles_;
    bool invite_ = false;
    std::function<void(const QString &key)> onTap_;
};

// The invite tile's dashed outline: a rounded square of radius 8 stroked in dashes 3 px long
// with gaps of 2.5 px, as pen units of a 1 px pen.
QList<qreal> teamInviteDashPattern();

} // namespace orvane
