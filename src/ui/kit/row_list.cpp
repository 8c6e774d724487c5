/*
 * Applies one shared set of view settings to an item view whose rows are painted.
 */
#include "ui/kit/row_list.h"

#include <QAbstractItemView>
#include <QColor>
#include <QPalette>

namespace orvane {

void setupRowList(QAbstractItemView *list, const QColor &background)
{
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setMouseTracking(true);
    list->setAttribute(Qt::WA_Hover);
    QPalette colours = list->palette();
    // Base is the role an item view fills its viewport with; the other palette colours stay as
    // they were.
    colours.setColor(QPalette::Base, background);
    list->setPalette(colours);
}

} // namespace orvane
