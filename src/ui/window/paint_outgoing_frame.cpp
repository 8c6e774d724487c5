#include "ui/window/paint_outgoing_frame.h"

#include "core/async/one_shot.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <memory>

namespace orvane {
namespace {

// A window paints what changed when it handles an update request. This asks the window for
// one (merged with one already pending, so nothing is painted twice) and counts a frame once
// that request has been handled, then asks for the next, until enough frames were drawn.
class FrameCounter final : public QObject
{
public:
    FrameCounter(QWidget *window, int frames, OneShot done)
        : window_(window), left_(frames), done_(std::move(done))
    {
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, [this] { done_.settle(); });
        askForFrame();
    }

    ~FrameCounter() override
    {
        if (window_)
            window_->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window_ && event->type() == QEvent::UpdateRequest && !handling_) {
            // The window paints right after this filter lets the request through: the frame
            // counts from the loop's next turn, when that painting is over.
            handling_ = true;
            QMetaObject::invokeMethod(this, &FrameCounter::frameDrawn, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void askForFrame()
    {
        QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }

    void frameDrawn()
    {
        handling_ = false;
        if (--left_ > 0 && window_)
            askForFrame();
        else
            done_.settle();
    }

    QPointer<QWidget> window_;
    int left_;
    OneShot done_;
    bool handling_ = false;
};

bool windowPaints(const QWidget *window)
{
    if (!window || !window->isVisible() || window->isMinimized())
        return false;
    const QWindow *handle = window->windowHandle();
    return handle && handle->isExposed();
}

} // namespace

QCoro::Task<void> paintOutgoingFrame(QWidget *widget, TimerSource &timers)
{
    QWidget *window = widget ? widget->window() : nullptr;
    if (!windowPaints(window))
        co_return;
    OneShot done;
    const std::unique_ptr<Timer> limit = timers.createTimer([done]() mutable { done.settle(); });
    limit->start(kOutgoingFrameLimit);
    const FrameCounter frames(window, 2, done);
    co_await done.wait();
}

} // namespace orvane
