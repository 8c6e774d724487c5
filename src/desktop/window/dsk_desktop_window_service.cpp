/*
 * Acts on the main window through the bridge and keeps its frame in memory and in the store.
 * attach() sets the window up, arms the bridge's hooks and puts back the saved frame. From then on
 * a move or resize keeps the new bounds and restarts the save timer, and the timer's end, a hide
 * or quit() leads to remember(), which writes them to the store. The main window is shown and
 * hidden directly, while other window ids go to the bridge's child calls.
 */
#include "desktop/window/dsk_desktop_window_service.h"

#include "desktop/window/dsk_frame_store.h"
#include "desktop/window/dsk_screen_fit.h"
#include "desktop/window/dsk_window_bridge.h"
#include "core/base/time_source.h"

namespace orvane {

DskDesktopWindowService::DskDesktopWindowService(std::shared_ptr<DskWindowBridge> bridge,
                                                 std::shared_ptr<DskFrameStore> frames, TimerSource *timers)
    : bridge_(std::move(bridge)), frames_(std::move(frames))
{
    TimerSource &source = timers ? *timers : systemTimers();
    saveTimer_ = source.createTimer([this] { remember(recall().value_or(DskWindowFrame{})); });
}

DskDesktopWindowService::~DskDesktopWindowService()
{
    // The bridge may outlive this port (the tray brings the window back through it).
    bridge_->listenClose({});
    bridge_->setFrameHook({});
    bridge_->setHideHook({});
}

QCoro::Task<void> DskDesktopWindowService::attach()
{
    log(QStringLiteral("attach"));
    bridge_->setMinimumSize();
    bridge_->setPreventClose(true);
    armListeners();
    // The local pointer keeps the store alive while the read is suspended.
    std::shared_ptr<DskFrameStore> frames = frames_;
    const std::optional<DskWindowFrame> saved = co_await frames->read(kDskMainWindowId);
    if (!saved)
        co_return;
    // Placed on a current screen: the screens may have changed since the frame was saved.
    const DskWindowFrame frame = dskFitFrameToScreens(saved->clampedToMinimum(), bridge_->screens());
    // Kept before it is applied: setFrame() can raise Move and Resize events, and the frame hook
    // then keeps the bounds the window really took.
    keepFrame(frame);
    bridge_->setFrame(frame);
}

void DskDesktopWindowService::armListeners()
{
    // attach() may run again, and the hooks need to be set only once.
    if (listenersArmed_)
        return;
    listenersArmed_ = true;
    bridge_->listenClose([this] {
        log(QStringLiteral("prevent-close"));
        if (const std::function<void()> &handler = systemCloseHandler())
            handler();
        else
            bridge_->hide();
    });
    bridge_->setFrameHook([this] {
        if (const std::optional<DskWindowFrame> bounds = bridge_->bounds())
            keepFrame(bounds->clampedToMinimum());
        saveTimer_->start(kFrameSaveDelay); // again on each event: one save once it settles
        emitFrame();
    });
    bridge_->setHideHook([this] { flushFrame(); });
}

void DskDesktopWindowService::flushFrame()
{
    // Both the hide hook and quit() come here; stopping the timer below means that a second call
    // finds no save waiting and does not write again.
    if (!saveTimer_->isActive())
        return;
    saveTimer_->stop();
    remember(recall().value_or(DskWindowFrame{})); // runs on by itself
}

QCoro::Task<void> DskDesktopWindowService::open(QString windowId, QString title)
{
    noteOpen(windowId); // the window is shown again even when it was only focused
    if (windowId == kDskMainWindowId) {
        bridge_->show();
        bridge_->focusWindow();
        co_return;
    }
    std::shared_ptr<DskWindowBridge> bridge = bridge_;
    co_await bridge->openChild(title, windowId);
}

QCoro::Task<void> DskDesktopWindowService::close(QString windowId)
{
    noteClose(windowId);
    if (windowId == kDskMainWindowId) {
        bridge_->hide();
        co_return;
    }
    std::shared_ptr<DskWindowBridge> bridge = bridge_;
    co_await bridge->closeChild(windowId);
}

void DskDesktopWindowService::minimize()
{
    log(QStringLiteral("minimize"));
    bridge_->minimize();
}

void DskDesktopWindowService::toggleMaximize()
{
    log(QStringLiteral("toggle-maximize"));
    bridge_->toggleMaximize();
}

void DskDesktopWindowService::resize(DskResizeEdge edge)
{
    DskWindowMemory::resize(edge);
    bridge_->resize(edge);
}

void DskDesktopWindowService::drag()
{
    DskWindowMemory::drag();
    bridge_->drag();
}

void DskDesktopWindowService::quit()
{
    // Flushed while the window can still be read: destroy() closes it and ends the program.
    flushFrame();
    DskWindowMemory::quit();
    bridge_->destroy();
}

bool DskDesktopWindowService::isMaximized() const
{
    return bridge_->isMaximized();
}

QCoro::Task<void> DskDesktopWindowService::remember(DskWindowFrame frame)
{
    // The window's own bounds win; the given frame counts only when the bridge has no window.
    const DskWindowFrame current = bridge_->bounds().value_or(frame).clampedToMinimum();
    keepFrame(current);
    log(QStringLiteral("remember:main"));
    std::shared_ptr<DskFrameStore> frames = frames_;
    co_await frames->save(kDskMainWindowId, current); // never fails
}

} // namespace orvane
