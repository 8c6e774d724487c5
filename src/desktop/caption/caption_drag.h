#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace orvane {

// An area of the caption that moves and maximises the window: a press-and-drag runs the drag
// action once (the window port's drag, which hands the move to the window system), a double
// click runs the double-click action. The child fills the area and sees the pointer first;
// what it leaves (labels, painted strips) reaches the area.
class DskCaptionDrag : public QWidget
{
public:
    DskCaptionDrag(QWidget *child, std::function<void()> onDragStart, std::function<void()> onDoubleClick,
                   const QString &key = {}, QWidget *parent = nullptr);

    QWidget *child() const { return child_; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QPointer<QWidget> child_;
    std::function<void()> onDragStart_;
    std::function<void()> onDoubleClick_;
    bool pressed_ = false;
    bool dragging_ = false;
    QPoint pressGlobal_;
    QPoint windowAtPress_;
};

} // namespace orvane
