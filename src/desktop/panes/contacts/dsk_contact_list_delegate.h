#pragma once

#include <QRectF>
#include <QStyledItemDelegate>

namespace orvane {

struct SkinPalette;

// Where a person line's parts lie in a line of the given rectangle.
struct DskContactRowLayout
{
    QRectF avatar;
    QRectF name;
};
DskContactRowLayout dskContactRowLayout(const QRectF &row);

// Paints the contact list's headers and people; one painter, no widget per line.
class DskContactListDelegate final : public QStyledItemDelegate
{
public:
    explicit DskContactListDelegate(const SkinPalette &palette, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static QFont nameFont();
    static QFont headerFont();

private:
    const SkinPalette *palette_;
};

} // namespace orvane
