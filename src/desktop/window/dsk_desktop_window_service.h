#pragma once

#include "desktop/ports/dsk_window_memory.h"

#include <chrono>
#include <memory>

namespace orvane {

class DskFrameStore;
class DskWindowBridge;
class Timer;
class TimerSource;

// The live window port: records every call as the in-memory port does, then acts on the main
// window through the bridge. The main window never closes when the user closes it (it hides,
// or minimises where there is no tray); only quit() ends the program. Its frame is kept in
// memory on every move and resize, saved once the window has kept still for a moment, when it
// hides and when the program quits, and restored, onto a current screen, at every attach().
class DskDesktopWindowService final : public DskWindowMemory
{
public:
    // A drag or resize moves the frame many times a second; one save after it settles.
    static constexpr std::chrono::milliseconds kFrameSaveDelay{500};

    // The system timers when none.
    DskDesktopWindowService(std::shared_ptr<DskWindowBridge> bridge, std::shared_ptr<DskFrameStore> frames,
                            TimerSource *timers = nullptr);
    ~DskDesktopWindowService() override;

    QCoro::Task<void> attach() override;
    QCoro::Task<void> open(QString windowId = kDskMainWindowId, QString title = {}) override;
    QCoro::Task<void> close(QString windowId = kDskMainWindowId) override;
    void minimize() override;
    void toggleMaximize() override;
    void resize(DskResizeEdge edge) override;
    void drag() override;
    void quit() override;
    bool isMaximized() const override;
    // Keeps the window's current bounds (the given frame when it has none) and saves them.
    QCoro::Task<void> remember(DskWindowFrame frame) override;

    DskWindowBridge &bridge() const { return *bridge_; }

private:
    void armListeners();
    // Saves the frame now when a save is waiting.
    void flushFrame();

    std::shared_ptr<DskWindowBridge> bridge_;
    std::shared_ptr<DskFrameStore> frames_;
    std::unique_ptr<Timer> saveTimer_;
    bool listenersArmed_ = false;
};

} // namespace orvane
