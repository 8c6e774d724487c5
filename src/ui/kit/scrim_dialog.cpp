/*
 * Dims a parent widget and centres a card over it, as a child widget of that parent. present()
 * puts an event filter on the parent so that each resize runs fit() again; finish() takes the
 * filter off, hides the dialog and schedules its deletion.
 */
#include "ui/kit/scrim_dialog.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace orvane {

OvixRoundedCard::OvixRoundedCard(QColor fill, QColor outline, int radius, QWidget *parent)
    : QWidget(parent), fill_(fill), outline_(outline), radius_(radius)
{
}

void OvixRoundedCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half a pixel in, so the outline lies on whole pixels.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    painter.fillPath(path, fill_);
    painter.setPen(QPen(outline_, 1));
    painter.drawPath(path);
}

OvixScrimDialog::OvixScrimDialog(QWidget *over, QColor scrim, QColor cardFill, QColor cardOutline, int cornerRadius)
    : QWidget(over), scrim_(scrim), card_(new OvixRoundedCard(cardFill, cardOutline, cornerRadius, this))
{
}

// Reaches the pure virtual fitCard() through fit(), so it cannot run from the base constructor.
void OvixScrimDialog::present()
{
    if (QWidget *over = parentWidget())
        over->installEventFilter(this);
    fit();
    show();
    raise();
}

void OvixScrimDialog::finish()
{
    if (finished_)
        return;
    // Set before closed() goes out, so a slot that calls finish() again returns at once.
    finished_ = true;
    if (QWidget *over = parentWidget())
        over->removeEventFilter(this);
    hide();
    Q_EMIT closed();
    deleteLater();
}

bool OvixScrimDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fit();
    return QWidget::eventFilter(watched, event);
}

void OvixScrimDialog::fit()
{
    QWidget *over = parentWidget();
    if (!over)
        return;
    setGeometry(over->rect());
    // The card gets its size first because the centring reads it: a 400 wide card on a 1000 wide
    // page lands at x 300.
    fitCard(over->size());
    card_->move((over->width() - card_->width()) / 2, (over->height() - card_->height()) / 2);
}

void OvixScrimDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), scrim_);
}

} // namespace orvane

#include "moc_scrim_dialog.cpp"
