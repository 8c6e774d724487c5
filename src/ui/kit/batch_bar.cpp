/*
 * Builds a bar with a count label above a row of action widgets that wraps to the width it gets.
 * The wrapping is a small custom layout in which one routine both measures and places the items,
 * so the height promised to the outer column matches the lines really used. The bar copies the
 * colours and font it needs from the theme while it is constructed.
 */
#include "ui/kit/batch_bar.h"

#include "ui/theme/ovix_theme.h"

#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace orvane {

namespace {

// Items left to right with a fixed gap, breaking to a new line where the next one does not fit.
class BatchWrapRow : public QLayout
{
public:
    BatchWrapRow(int gap, QWidget *parent) : QLayout(parent), gap_(gap) { setContentsMargins(0, 0, 0, 0); }
    // The layout owns its items, not the widgets inside them; those belong to their parent widget.
    ~BatchWrapRow() override { qDeleteAll(items_); }

    void addItem(QLayoutItem *item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int index) const override { return items_.value(index); }
    // An index out of range has to give null, since callers empty a layout by taking items until
    // none is left.
    QLayoutItem *takeAt(int index) override { return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    // One line; the real height comes from heightForWidth.
    QSize sizeHint() const override
    {
        QSize size;
        for (const QLayoutItem *item : items_)
            size = QSize(size.width() + (size.width() > 0 ? gap_ : 0) + item->sizeHint().width(),
                         std::max(size.height(), item->sizeHint().height()));
        return size;
    }
    // The largest single item, not the sum, so the bar can shrink until each line holds one
    // action.
    QSize minimumSize() const override
    {
        QSize size;
        for (const QLayoutItem *item : items_)
            size = size.expandedTo(item->minimumSize());
        return size;
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    // Walks the items once and returns the height used. In a width of 100 with gap 8, three items
    // of 40 by 30 start at 0, 48 and 96; the third would end at 136, so it wraps, and the height
    // is 30 + 8 + 30 = 68.
    int arrange(const QRect &rect, bool place) const
    {
        int x = rect.x();
        int y = rect.y();
        int lineHeight = 0;
        for (QLayoutItem *item : items_) {
            const QSize hint = item->sizeHint();
            // The first item of a line never wraps, so one wider than the row cannot cause an
            // empty line. QRect's right() is the last pixel inside, hence the + 1.
            if (x > rect.x() && x + hint.width() > rect.right() + 1) {
                x = rect.x();
                y += lineHeight + gap_;
                lineHeight = 0;
            }
            if (place)
                item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + gap_;
            lineHeight = std::max(lineHeight, hint.height());
        }
        return y + lineHeight - rect.y();
    }

    QList<QLayoutItem *> items_;
    int gap_;
};

} // namespace

OvixBatchBar::OvixBatchBar(const OvixTheme &theme, const QString &countKey, const QString &countText, QList<QWidget *> actions,
                           QWidget *parent)
    : QWidget(parent), background_(theme.colours().surface), count_(new QLabel(countText, this))
{
    setObjectName(QStringLiteral("ovix-batch-bar"));
    count_->setObjectName(countKey);
    count_->setTextFormat(Qt::PlainText);
    count_->setFont(theme.font(OvixTextRole::bodyMedium));
    QPalette palette = count_->palette();
    palette.setColor(QPalette::WindowText, theme.text(OvixTextRole::bodyMedium).colour);
    count_->setPalette(palette);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPaddingX, kPaddingY, kPaddingX, kPaddingY);
    column->setSpacing(kGap);
    column->addWidget(count_);
    // Made without a parent because addLayout adopts it; that call also makes the actions children
    // of the bar.
    auto *row = new BatchWrapRow(kGap, nullptr);
    for (QWidget *action : actions)
        row->addWidget(action);
    column->addLayout(row);
}

void OvixBatchBar::setCountText(const QString &text)
{
    count_->setText(text);
}

void OvixBatchBar::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), background_);
}

} // namespace orvane
