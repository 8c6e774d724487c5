#pragma once

#include "ui/theme/app_colors.h"

#include <QFont>
#include <QStyledItemDelegate>

namespace orvane {

// Paints the rows of the favourites list from the model's rows: no widget per row.
class FavoriteRowDelegate final : public QStyledItemDelegate
{
public:
    FavoriteRowDelegate(const SkinPalette &colours, const QFont &font, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    void paintTrailing(QPainter *painter, const QRectF &rect) const;

    SkinPalette colours_;
    QFont titleFont_;
    QFont smallFont_;
};

} // namespace orvane
