#pragma once

#include "desktop/ports/dsk_window_memory.h"

#include <memory>

namespace orvane {

class DskFrameStore;
class DskWindowBridge;

// The live window port: records every call as the in-memory port does, then acts on the main
// window through the bridge. The main window never closes when the user closes it (it hides,
// or minimises where there is no tray); only quit() ends the program. Its frame is saved on
// every move and resize and restored, onto a current screen, at every attach().
class DskDesktopWindowService final : public DskWindowMemory
{
public:
    DskDesktopWindowService(std::shared_ptr<DskWindowBridge> bridge, std::shared_ptr<DskFrameStore> frames);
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

    std::shared_ptr<DskWindowBridge> bridge_;
    std::shared_ptr<DskFrameStore> frames_;
    bool listenersArmed_ = false;
};

} // namespace orvane
