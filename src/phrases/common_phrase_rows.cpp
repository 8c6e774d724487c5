/*
 * Supplies, measures and paints the rows of a phrase list. The model finds phrases by row or by
 * id. The delegate casts the index's model straight to CommonPhraseListModel and reads the phrase
 * from it, so a view using it has to show that model directly, with no proxy between. Measuring,
 * painting and the tooltip share deleteRect and contentRect, so a change to either moves all that
 * depends on it.
 */
#include "phrases/common_phrase_rows.h"

#include "phrases/common_phrase_thumb.h"
#include "ui/theme/app_colors.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>

namespace orvane {

CommonPhraseListModel::CommonPhraseListModel(QString keyPrefix, QObject *parent)
    : QAbstractListModel(parent), keyPrefix_(std::move(keyPrefix))
{
}

void CommonPhraseListModel::setPhrases(QList<CommonPhrase> phrases)
{
    // The reset makes views drop their indexes. Pointers handed out by phraseAt point into the old
    // list and must not be kept across this call.
    beginResetModel();
    phrases_ = std::move(phrases);
    endResetModel();
}

const CommonPhrase *CommonPhraseListModel::phraseAt(int row) const
{
    return row >= 0 && row < phrases_.size() ? &phrases_[row] : nullptr;
}

// A linear scan; with duplicate ids the first row wins.
int CommonPhraseListModel::rowOf(const QString &id) const
{
    for (int row = 0; row < phrases_.size(); ++row) {
        if (phrases_[row].id == id)
            return row;
    }
    return -1;
}

int CommonPhraseListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : int(phrases_.size());
}

QVariant CommonPhraseListModel::data(const QModelIndex &index, int role) const
{
    const CommonPhrase *phrase = phraseAt(index.row());
    if (!phrase)
        return {};
    if (role == kKeyRole)
        return keyPrefix_ + phrase->id;
    if (role == Qt::AccessibleTextRole || role == Qt::DisplayRole)
        return phrase->kind == CommonPhraseKind::image ? QStringLiteral("图片") : phrase->text.value_or(QString());
    return {};
}

CommonPhraseRowDelegate::CommonPhraseRowDelegate(const OvixTheme &theme, CommonPhraseThumbs *thumbs, bool deletable,
                                                 QObject *parent)
    : QStyledItemDelegate(parent), theme_(theme), thumbs_(thumbs), deletable_(deletable)
{
    font_.setPixelSize(kTextPx);
}

QRect CommonPhraseRowDelegate::deleteRect(const QRect &rowRect) const
{
    if (!deletable_)
        return {};
    // QRect's right() and center() lie on the last and the rounded-down middle pixel, hence the +
    // 1. In a row of 360 by 56 at the origin, x is 359 - 8 - 40 + 1 = 312 and y is 27 - 20 + 1 =
    // 8, which leaves 8 pixels free at the right, above and below.
    return QRect(rowRect.right() - 8 - kDeleteSide + 1, rowRect.center().y() - kDeleteSide / 2 + 1, kDeleteSide,
                 kDeleteSide);
}

QRect CommonPhraseRowDelegate::contentRect(const QRect &rowRect) const
{
    QRect content = rowRect.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    // Keeps the text clear of the mark: in a row 360 wide the content ends at 312 - 8 = 304 and is
    // 289 wide, against 328 without a mark.
    if (deletable_)
        content.setRight(deleteRect(rowRect).left() - 8);
    return content;
}

QStringList CommonPhraseRowDelegate::textLines(const QString &text, int width) const
{
    QStringList lines;
    if (width <= 0)
        return lines;
    // Line breaks in the phrase count as spaces: a row shows its start, not its layout.
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QFontMetrics metrics(font_);
    if (metrics.horizontalAdvance(flat) <= width)
        return {flat};
    // Too long for one line: the layout is used only to find where the first line breaks, and the
    // remainder is elided by hand.
    QTextLayout layout(flat, font_);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return {flat};
    }
    // The line is broken only when it gets its width, so its length can be read only after this.
    first.setLineWidth(width);
    layout.endLayout();
    const int cut = first.textLength();
    // The first line's length can include the space it broke at; trimming both parts keeps the
    // second line from starting indented.
    lines.append(flat.left(cut).trimmed());
    const QString rest = flat.mid(cut).trimmed();
    // Nothing but spaces may be left over, and then the row has a single line.
    if (!rest.isEmpty())
        lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
    return lines;
}

QSize CommonPhraseRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = static_cast<const CommonPhraseListModel *>(index.model());
    const CommonPhrase *phrase = model ? model->phraseAt(index.row()) : nullptr;
    // An option without a width is measured as if 360 wide.
    const int width = option.rect.width() > 0 ? option.rect.width() : 360;
    if (!phrase)
        return {width, kMinHeight};
    if (phrase->kind == CommonPhraseKind::image)
        return {width, std::max(kMinHeight, CommonPhraseThumb::kSide + 2 * kPadY)};
    const QFontMetrics metrics(font_);
    const QString text = phrase->text.value_or(QString());
    // Only the width matters here, so the height passed in is arbitrary.
    const int available = contentRect(QRect(0, 0, width, kMinHeight)).width();
    const bool oneLine = !text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= available;
    const int lines = oneLine ? 1 : 2;
    // With a line spacing of 20, one line needs 20 + 24 = 44 and is raised to 56, while two lines
    // need 40 + 24 = 64.
    return {width, std::max(kMinHeight, lines * metrics.lineSpacing() + 2 * 12)};
}

void CommonPhraseRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const auto *model = static_cast<const CommonPhraseListModel *>(index.model());
    const CommonPhrase *phrase = model ? model->phraseAt(index.row()) : nullptr;
    if (!phrase)
        return;
    const SkinPalette &colours = theme_.colours();
    // The view uses one painter for its rows, so font, pen and other state must not leak into the
    // next one.
    painter->save();
    if (enabled_ && (option.state & QStyle::State_MouseOver))
        painter->fillRect(option.rect, colours.softFill);
    const QRect content = contentRect(option.rect);
    if (phrase->kind == CommonPhraseKind::image) {
        const QRectF box(content.left(), option.rect.center().y() - CommonPhraseThumb::kSide / 2.0 + 1,
                         CommonPhraseThumb::kSide, CommonPhraseThumb::kSide);
        if (thumbs_)
            paintCommonPhraseThumb(*painter, box, thumbs_->thumbOf(*phrase), colours);
    } else {
        painter->setFont(font_);
        painter->setPen(enabled_ ? colours.textPrimary : colours.textSecondary);
        const QStringList lines = textLines(phrase->text.value_or(QString()), content.width());
        const QFontMetrics metrics(font_);
        const int block = int(lines.size()) * metrics.lineSpacing();
        // Centres the block of lines: in a row 56 high at the top, one line of 20 starts at 27 -
        // 10 + 1 = 18, with 18 pixels above and below.
        int y = option.rect.center().y() - block / 2 + 1;
        for (const QString &line : lines) {
            painter->drawText(QRect(content.left(), y, content.width(), metrics.lineSpacing()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
            y += metrics.lineSpacing();
        }
    }
    if (deletable_) {
        const QRect mark = deleteRect(option.rect);
        // Shrinks the 40 pixel click area to a 20 pixel drawing.
        paintCommonPhraseDeleteMark(*painter, QRectF(mark).adjusted(10, 10, -10, -10),
                                    enabled_ ? colours.textSecondary : colours.textHint);
    }
    // The thin divider under every row.
    painter->fillRect(QRect(option.rect.left() + kPadX, option.rect.bottom(), option.rect.width() - kPadX, 1),
                      colours.divider);
    painter->restore();
}

bool CommonPhraseRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    // Without a delete mark the rectangle is empty and contains no point, so the event goes on to
    // the base class.
    if (event->type() == QEvent::ToolTip && deleteRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QStringLiteral("删除"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void paintCommonPhraseDeleteMark(QPainter &painter, const QRectF &box, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shape is laid out on a grid of 20 by 20 units, scaled by the width alone, so the box
    // should be square. In a box 40 wide a unit is 2 pixels: the pen is 3 wide and the lid starts
    // 6 from the left and 10 from the top.
    const double unit = box.width() / 20.0;
    auto at = [&](double x, double y) { return QPointF(box.left() + x * unit, box.top() + y * unit); };
    QPen pen(colour, 1.5 * unit);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(at(3, 5), at(17, 5));
    painter.drawPolyline(QPolygonF({at(7.5, 5), at(7.5, 2.5), at(12.5, 2.5), at(12.5, 5)}));
    painter.drawPolyline(QPolygonF({at(4.5, 5), at(5.5, 17.5), at(14.5, 17.5), at(15.5, 5)}));
    painter.drawLine(at(8.5, 8.5), at(8.5, 14));
    painter.drawLine(at(11.5, 8.5), at(11.5, 14));
    painter.restore();
}

} // namespace orvane
