#pragma once

#include "desktop/ports/dsk_port_records.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace orvane {

// Band of the edge handles and side of the corner handles, in logical pixels.
inline constexpr double kDskResizeBand = 8;
inline constexpr double kDskResizeCorner = 16;

// "DskResizeEdge.topLeft" and so on.
QString dskResizeEdgeText(DskResizeEdge edge);

// The handles in stacking order, lowest first: the four edges, then the four corners above them.
QList<DskResizeEdge> dskResizeHandleOrder();
// Where one handle lies inside a layer of the given size.
QRectF dskResizeHandleRect(DskResizeEdge edge, QSizeF size);
// The topmost handle under a point, if any.
std::optional<DskResizeEdge> dskResizeEdgeAt(QSizeF size, QPointF point);

// The invisible resize handles around a frameless window's page: the child fills the layer and
// eight handles lie over its rim. A primary-button press on a handle runs the resize action
// with that handle's edge (the screens pass the window port's resize, which starts the window
// system's interactive resize); other buttons are ignored. A cleared enabled flag removes the
// handles, so the rim belongs to the child again; so does a maximised or full-screen window,
// whose rim is the caption's buttons.
class DskResizeLayer : public QWidget
{
public:
    explicit DskResizeLayer(QWidget *parent = nullptr);

    void setChild(QWidget *child);
    QWidget *child() const { return child_; }
    void setResizeAction(std::function<void(DskResizeEdge)> action) { action_ = std::move(action); }
    void setResizeEnabled(bool enabled);
    bool resizeEnabled() const { return enabled_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QPointer<QWidget> child_;
    QList<QWidget *> handles_; // in stacking order
    std::function<void(DskResizeEdge)> action_;
    bool enabled_ = true;
    QPointer<QWidget> watchedWindow_; // whose maximised state turns the handles off
};

} // namespace orvane
