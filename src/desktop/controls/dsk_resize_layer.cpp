/*
 * Lays eight invisible handles over the rim of a child page and runs one shared action with the
 * edge of the pressed handle. One order list drives both the stacking of the widgets and the hit
 * test, so overlaps resolve alike in both. place() alone sets geometry, stacking and visibility; a
 * new child, the enabled flag, a resize, a show and a state change of the enclosing window all
 * lead to it.
 */
#include "desktop/controls/dsk_resize_layer.h"

#include <QEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <algorithm>

namespace orvane {

namespace {

Qt::CursorShape resizeCursorOf(DskResizeEdge edge)
{
    switch (edge) {
    case DskResizeEdge::top:
    case DskResizeEdge::bottom:
        return Qt::SizeVerCursor;
    case DskResizeEdge::left:
    case DskResizeEdge::right:
        return Qt::SizeHorCursor;
    case DskResizeEdge::topLeft:
    case DskResizeEdge::bottomRight:
        return Qt::SizeFDiagCursor;
    case DskResizeEdge::topRight:
    case DskResizeEdge::bottomLeft:
        return Qt::SizeBDiagCursor;
    }
    return Qt::ArrowCursor;
}

// One invisible handle; it takes every press that lands on it.
class DskResizeHandleWidget final : public QWidget
{
public:
    // Takes a pointer to the layer's action rather than a copy, so a later setResizeAction reaches
    // the handles that already exist.
    DskResizeHandleWidget(DskResizeEdge edge, std::function<void(DskResizeEdge)> *action, QWidget *parent)
        : QWidget(parent), edge_(edge), action_(action)
    {
        setObjectName(QStringLiteral("dsk-resize-") + dskResizeEdgeName(edge));
        setCursor(resizeCursorOf(edge));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        // buttons() is the whole set held down, so a left press while the right button is down
        // does not start a resize.
        if (event->buttons() == Qt::LeftButton && *action_)
            (*action_)(edge_);
    }

private:
    DskResizeEdge edge_;
    std::function<void(DskResizeEdge)> *action_; // the layer's, which owns this handle
};

} // namespace

QString dskResizeEdgeText(DskResizeEdge edge)
{
    return QStringLiteral("DskResizeEdge.") + dskResizeEdgeName(edge);
}

QList<DskResizeEdge> dskResizeHandleOrder()
{
    return {DskResizeEdge::top,     DskResizeEdge::bottom,   DskResizeEdge::left,       DskResizeEdge::right,
            DskResizeEdge::topLeft, DskResizeEdge::topRight, DskResizeEdge::bottomLeft, DskResizeEdge::bottomRight};
}

QRectF dskResizeHandleRect(DskResizeEdge edge, QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    const double c = kDskResizeCorner;
    const double b = kDskResizeBand;
    // Edges run between the corners: in a layer 800 px wide the top handle covers x 16 to 784.
    // Below 32 px the length stops at 0 instead of going negative.
    const double across = std::max(w - 2 * c, 0.0);
    const double down = std::max(h - 2 * c, 0.0);
    switch (edge) {
    case DskResizeEdge::top:
        return {c, 0, across, b};
    case DskResizeEdge::bottom:
        return {c, h - b, across, b};
    case DskResizeEdge::left:
        return {0, c, b, down};
    case DskResizeEdge::right:
        return {w - b, c, b, down};
    case DskResizeEdge::topLeft:
        return {0, 0, c, c};
    case DskResizeEdge::topRight:
        return {w - c, 0, c, c};
    case DskResizeEdge::bottomLeft:
        return {0, h - c, c, c};
    case DskResizeEdge::bottomRight:
        return {w - c, h - c, c, c};
    }
    return {};
}

std::optional<DskResizeEdge> dskResizeEdgeAt(QSizeF size, QPointF point)
{
    const QList<DskResizeEdge> order = dskResizeHandleOrder();
    // Goes from the topmost handle down. In a 20 x 20 layer the corners overlap, and the point
    // (10, 10) gives bottomRight, the last in the order.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const QRectF rect = dskResizeHandleRect(*it, size);
        // Half-open, as pixels are hit.
        if (point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() && point.y() < rect.bottom())
            return *it;
    }
    return std::nullopt;
}

DskResizeLayer::DskResizeLayer(QWidget *parent) : QWidget(parent)
{
    // Created in stacking order; place() relies on this when it pairs handle i with entry i of the
    // order.
    for (const DskResizeEdge edge : dskResizeHandleOrder())
        handles_.append(new DskResizeHandleWidget(edge, &action_, this));
}

void DskResizeLayer::setChild(QWidget *child)
{
    // The replaced page is deleted, also when the new child is null. Setting the same child again
    // leaves it alive.
    if (child_ && child_ != child)
        child_->deleteLater();
    child_ = child;
    if (child_) {
        child_->setParent(this);
        // setParent hides a widget, so the page has to be shown again.
        child_->show();
    }
    place();
}

void DskResizeLayer::setResizeEnabled(bool enabled)
{
    enabled_ = enabled;
    place();
}

void DskResizeLayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void DskResizeLayer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The layer may have moved to another window since it was last shown. The filter moves with
    // it, or maximising the new window would go unnoticed.
    if (window() != watchedWindow_) {
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
    place();
}

bool DskResizeLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == watchedWindow_ && event->type() == QEvent::WindowStateChange)
        place();
    return QWidget::eventFilter(watched, event);
}

void DskResizeLayer::place()
{
    if (child_) {
        child_->setGeometry(rect());
        child_->lower();
    }
    const QWidget *frame = window();
    const bool live = enabled_ && !frame->isMaximized() && !frame->isFullScreen();
    const QList<DskResizeEdge> order = dskResizeHandleOrder();
    for (qsizetype i = 0; i < handles_.size(); ++i) {
        QWidget *handle = handles_.at(i);
        // Placed even while hidden, so the handles lie right when they come back.
        handle->setGeometry(dskResizeHandleRect(order.at(i), QSizeF(size())).toRect());
        handle->setVisible(live);
        handle->raise(); // each above the ones before it
    }
}

} // namespace orvane
