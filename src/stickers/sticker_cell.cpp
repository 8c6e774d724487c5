#include "stickers/sticker_cell.h"

#include "core/base/time_source.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>

namespace orvane {

BrokenPictureMark BrokenPictureMark::in(const QRectF &box)
{
    const double side = std::min(box.width(), box.height()) * 0.4;
    const QRectF frame(box.center().x() - side / 2, box.center().y() - side * 0.4, side, side * 0.8);
    // A crack from the top edge to the bottom edge in three bends.
    const double x = frame.left() + side * 0.55;
    const QList<QPointF> crack{{x, frame.top()},
                               {x - side * 0.15, frame.top() + frame.height() * 0.35},
                               {x + side * 0.1, frame.top() + frame.height() * 0.6},
                               {x - side * 0.05, frame.bottom()}};
    return {frame, crack};
}

StickerCell::StickerCell(qint64 id, QString url, QColor placeholder, QColor mark, TimerSource &timers,
                         StickerPictureLoad load, QWidget *parent)
    : QWidget(parent), id_(id), url_(std::move(url)), placeholder_(placeholder), mark_(mark)
{
    setObjectName(QStringLiteral("sticker-cell-") + QString::number(id_));
    setAccessibleName(QStringLiteral("表情"));
    setAccessibleDescription(QStringLiteral("长按移除"));
    pressTimer_ = timers.createTimer([this] { Q_EMIT removeAsked(id_); });
    if (load)
        loadPicture(std::move(load));
    else
        failed_ = true;
}

StickerCell::~StickerCell() = default;

QCoro::Task<void> StickerCell::loadPicture(StickerPictureLoad load)
{
    QPointer<StickerCell> self(this);
    const QString url = url_;
    QImage picture;
    try {
        picture = co_await load(url);
    } catch (...) {
        picture = QImage(); // a loader that fails shows the mark like one that finds nothing
    }
    if (!self)
        co_return;
    self->failed_ = picture.isNull();
    self->picture_ = std::move(picture);
    self->update();
}

void StickerCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(placeholder_);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    const QRectF inner = QRectF(rect()).adjusted(kPadding, kPadding, -kPadding, -kPadding);
    if (!picture_.isNull()) {
        const QSizeF shown = QSizeF(picture_.size()).scaled(inner.size(), Qt::KeepAspectRatio);
        const QRectF target(inner.center().x() - shown.width() / 2, inner.center().y() - shown.height() / 2,
                            shown.width(), shown.height());
        painter.drawImage(target, picture_);
        return;
    }
    if (!failed_)
        return;
    const BrokenPictureMark markGeometry = BrokenPictureMark::in(inner);
    QPen pen(mark_, 1.6);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(markGeometry.frame, 2, 2);
    QPainterPath crack;
    crack.moveTo(markGeometry.crack.first());
    for (qsizetype i = 1; i < markGeometry.crack.size(); ++i)
        crack.lineTo(markGeometry.crack.at(i));
    // The crack cuts the frame: drawn over it in the placeholder colour, then outlined.
    painter.setPen(QPen(placeholder_, 4));
    painter.drawPath(crack);
    painter.setPen(pen);
    painter.drawPath(crack);
}

void StickerCell::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressedAt_ = event->position().toPoint();
    pressTimer_->start(std::chrono::milliseconds(kLongPressMillis));
    event->accept();
}

void StickerCell::mouseMoveEvent(QMouseEvent *event)
{
    if (pressTimer_->isActive() && (event->position().toPoint() - pressedAt_).manhattanLength() > kLongPressSlop)
        pressTimer_->stop();
    QWidget::mouseMoveEvent(event);
}

void StickerCell::mouseReleaseEvent(QMouseEvent *event)
{
    pressTimer_->stop();
    QWidget::mouseReleaseEvent(event);
}

void StickerCell::contextMenuEvent(QContextMenuEvent *event)
{
    pressTimer_->stop();
    event->accept();
    Q_EMIT removeAsked(id_);
}

} // namespace orvane

#include "moc_sticker_cell.cpp"
