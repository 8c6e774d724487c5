#include "desktop/caption/caption_drag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace orvane {

DskCaptionDrag::DskCaptionDrag(QWidget *child, std::function<void()> onDragStart, std::function<void()> onDoubleClick,
                               const QString &key, QWidget *parent)
    : QWidget(parent), child_(child), onDragStart_(std::move(onDragStart)), onDoubleClick_(std::move(onDoubleClick))
{
    if (!key.isEmpty())
        setObjectName(key);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
}

void DskCaptionDrag::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    dragging_ = false;
    pressGlobal_ = event->globalPosition().toPoint();
    windowAtPress_ = window()->pos();
    event->accept();
}

void DskCaptionDrag::mouseMoveEvent(QMouseEvent *event)
{
    if (!pressed_ || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    const QPoint global = event->globalPosition().toPoint();
    if (!dragging_) {
        if ((global - pressGlobal_).manhattanLength() < QApplication::startDragDistance())
            return;
        dragging_ = true;
        if (onDragStart_)
            onDragStart_();
        return;
    }
    // A window system that took the move over sends no more motion here. One that could not
    // (X without a window manager) does: the window then follows the pointer by itself.
    QWidget *top = window();
    if (top->isWindow() && !top->isMaximized() && !top->isFullScreen())
        top->move(windowAtPress_ + (global - pressGlobal_));
}

void DskCaptionDrag::mouseReleaseEvent(QMouseEvent *event)
{
    pressed_ = false;
    dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

void DskCaptionDrag::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    pressed_ = false; // the second press of a double click starts no drag
    dragging_ = false;
    if (onDoubleClick_)
        onDoubleClick_();
    event->accept();
}

} // namespace orvane
