/*
 * Paints, measures and gives tooltips to the rows of the favourites list without holding any row
 * data itself. The view hands over an index; paint goes through its model to the row behind it,
 * has favoriteRowGeometry cut the row's rectangle into parts and draws into those parts. helpEvent
 * asks for the same parts, so the tooltip answers where the forward mark was drawn. The trailing
 * row after the items is told apart by TrailingRole, in height as well as in drawing. The drawing
 * helpers save and restore the painter, so a pen or a rotation set in one does not leak into the
 * next.
 */
#include "favorites/list/favorite_row_delegate.h"

#include "favorites/list/favorite_list_model.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace orvane {
namespace {

// The kind's mark inside the icon square, drawn in lines of the accent.
void paintFavoriteKindMark(QPainter *painter, const QRectF &box, const QString &kind, const QColor &colour)
{
    painter->save();
    QPen pen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The inset of 11 on each side gives the space for the image, file and line marks; a box 40
    // wide would leave 18.
    const QRectF mark = box.adjusted(11, 11, -11, -11);
    if (kind == QStringLiteral("link")) {
        const QPointF c = mark.center();
        // With the origin at the centre and the axes turned, both links can be laid out on one
        // straight line: they span -9 to 1 and -1 to 9, so they overlap by 2 in the middle.
        painter->translate(c);
        painter->rotate(-45);
        painter->drawRoundedRect(QRectF(-9, -3.5, 10, 7), 3.5, 3.5);
        painter->drawRoundedRect(QRectF(-1, -3.5, 10, 7), 3.5, 3.5);
    } else if (kind == QStringLiteral("image")) {
        painter->drawRoundedRect(mark, 2, 2);
        QPainterPath hills;
        hills.moveTo(mark.left() + 1, mark.bottom() - 2);
        hills.lineTo(mark.left() + 7, mark.top() + 9);
        hills.lineTo(mark.left() + 11, mark.bottom() - 6);
        hills.lineTo(mark.left() + 13, mark.top() + 12);
        hills.lineTo(mark.right() - 1, mark.bottom() - 2);
        painter->drawPath(hills);
        painter->drawEllipse(QPointF(mark.right() - 5, mark.top() + 5), 1.5, 1.5);
    } else if (kind == QStringLiteral("file")) {
        QPainterPath page;
        // The outline leaves out a 5 by 5 corner at the top right; the two lines drawn after it
        // make the fold there.
        const QRectF sheet = mark.adjusted(2, 0, -2, 0);
        page.moveTo(sheet.topLeft());
        page.lineTo(sheet.right() - 5, sheet.top());
        page.lineTo(sheet.right(), sheet.top() + 5);
        page.lineTo(sheet.bottomRight());
        page.lineTo(sheet.bottomLeft());
        page.closeSubpath();
        painter->drawPath(page);
        painter->drawLine(QPointF(sheet.right() - 5, sheet.top()), QPointF(sheet.right() - 5, sheet.top() + 5));
        painter->drawLine(QPointF(sheet.right() - 5, sheet.top() + 5), QPointF(sheet.right(), sheet.top() + 5));
    } else {
        // A kind not matched above ends here, so an unknown one still gets a mark. The lines lie
        // 2, 6.5, 11 and 15.5 below the top, and the last stops at the centre like the end of a
        // paragraph.
        for (int line = 0; line < 4; ++line) {
            const double y = mark.top() + 2 + line * 4.5;
            const double right = line == 3 ? mark.center().x() : mark.right();
            painter->drawLine(QPointF(mark.left(), y), QPointF(right, y));
        }
    }
    painter->restore();
}

// The forward mark: an arrow leaving a curved stem to the right.
void paintFavoriteForwardMark(QPainter *painter, const QRectF &box, const QColor &colour)
{
    painter->save();
    painter->setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    QPainterPath stem;
    stem.moveTo(c.x() - 7, c.y() + 7);
    stem.cubicTo(c.x() - 7, c.y() - 1, c.x() - 2, c.y() - 3, c.x() + 7, c.y() - 3);
    painter->drawPath(stem);
    painter->drawLine(QPointF(c.x() + 7, c.y() - 3), QPointF(c.x() + 3, c.y() - 7));
    painter->drawLine(QPointF(c.x() + 7, c.y() - 3), QPointF(c.x() + 3, c.y() + 1));
    painter->restore();
}

void paintFavoriteCheck(QPainter *painter, const QRectF &box, bool checked, const SkinPalette &colours)
{
    painter->save();
    if (checked) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(colours.accent);
        painter->drawEllipse(box);
        painter->setPen(QPen(colours.onAccent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(box.left() + 5, box.center().y());
        tick.lineTo(box.left() + 8.5, box.bottom() - 6);
        tick.lineTo(box.right() - 5, box.top() + 6);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(tick);
    } else {
        painter->setPen(QPen(colours.textHint, 1.5));
        painter->setBrush(Qt::NoBrush);
        // Half of the 1.5 wide pen falls outside its path; the inset of 0.75 keeps the ring within
        // the box, as large as the filled circle of the checked state.
        painter->drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
    }
    painter->restore();
}

} // namespace

FavoriteRowDelegate::FavoriteRowDelegate(const SkinPalette &colours, const QFont &font, QObject *parent)
    : QStyledItemDelegate(parent), colours_(colours), titleFont_(font), smallFont_(font)
{
    titleFont_.setPixelSize(15);
    titleFont_.setWeight(QFont::Medium);
    smallFont_.setPixelSize(12);
}

QSize FavoriteRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Any non-zero role value counts as trailing, so the blank spacer is as high as the loading
    // row and the list does not jump when one turns into the other.
    const bool trailing = index.data(FavoriteListModel::TrailingRole).toInt() != 0;
    return {option.rect.width(), trailing ? kFavoriteTrailingHeight : kFavoriteRowHeight};
}

void FavoriteRowDelegate::paintTrailing(QPainter *painter, const QRectF &rect) const
{
    // A small still ring with an open arc: the next page is on its way.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF ring(rect.center().x() - 8, rect.center().y() - 8, 16, 16);
    painter->setPen(QPen(colours_.divider, 2));
    painter->drawEllipse(ring);
    painter->setPen(QPen(colours_.accent, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree: this one starts at twelve o'clock (90) and,
    // the span being negative, runs 100 degrees clockwise, ending 10 past three o'clock.
    painter->drawArc(ring, 90 * 16, -100 * 16);
    painter->restore();
}

void FavoriteRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The cast gives null for a model of another type, a proxy among them; no item row is drawn
    // then.
    const auto *model = dynamic_cast<const FavoriteListModel *>(index.model());
    const QRectF rect = option.rect;
    const int trailing = index.data(FavoriteListModel::TrailingRole).toInt();
    // A trailing row has no item behind it, so it must leave before rowAt. The spacer stays blank.
    if (trailing != 0 || !model) {
        if (trailing == int(FavoriteListModel::Trailing::loading))
            paintTrailing(painter, rect);
        return;
    }
    const FavoriteListRowRef row = model->rowAt(index.row());
    if (!row)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(rect, colours_.softFill);
    const FavoriteRowGeometry at = favoriteRowGeometry(rect, model->selecting());
    if (model->selecting())
        paintFavoriteCheck(painter, at.check, model->isSelected(row->item.id), colours_);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colours_.accentSoft);
    painter->drawRoundedRect(at.icon, 8, 8);
    paintFavoriteKindMark(painter, at.icon, row->item.favType, colours_.accent);

    painter->setFont(titleFont_);
    painter->setPen(colours_.textPrimary);
    // Measured with the font the painter has just been given; with another one the cut would not
    // match the drawn width.
    const QString title = QFontMetricsF(titleFont_).elidedText(row->title, Qt::ElideRight, at.title.width());
    painter->drawText(at.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    painter->setFont(smallFont_);
    painter->setPen(colours_.textSecondary);
    painter->drawText(at.kind, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, row->kindLabel);
    painter->setPen(colours_.textHint);
    painter->drawText(at.time, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, row->time);
    paintFavoriteForwardMark(painter, at.forward, colours_.textSecondary);
    painter->setPen(QPen(colours_.divider, 1));
    painter->drawLine(QPointF(at.icon.left(), rect.bottom() + 0.5), QPointF(rect.right(), rect.bottom() + 0.5));
    painter->restore();
}

bool FavoriteRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    const auto *model = dynamic_cast<const FavoriteListModel *>(index.model());
    // itemCount leaves out the trailing row. An invalid index has no model, so the cast gives null
    // and the base class takes the event.
    if (event->type() == QEvent::ToolTip && model && index.row() < model->itemCount()) {
        const FavoriteRowGeometry at = favoriteRowGeometry(option.rect, model->selecting());
        if (at.forward.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QStringLiteral("转发"), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace orvane
