#pragma once

#include "desktop/ports/dsk_port_records.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>
#include <optional>

class QWidget;

namespace orvane {

class DskTrayMemory;
class DskWindowMemory;

// The main window's chrome as every page of the window shares it: hiding to the tray, bringing
// the window back and ending the program, whichever page shows (sign-in, registration and
// reset, hold pages, the shell). One per engine's port bundle; it answers the tray's "打开主窗"
// and "退出" itself, so the tray stays live when no shell is up. The shell adds only its own
// tray actions.
class DskWindowChrome final : public QObject
{
public:
    DskWindowChrome(std::shared_ptr<DskWindowMemory> window, std::shared_ptr<DskTrayMemory> tray);
    ~DskWindowChrome() override;

    // The frame of the window that shows `page`, at least the main window's minimum.
    static DskWindowFrame frameOf(const QWidget *page);

    // Starts the tray, once however often it is asked; while a tray icon exists the program keeps running with every window
    // hidden, until the tray's "退出".
    QCoro::Task<void> start();
    // Keeps the frame and hides the main window to the tray (the window port minimises it
    // where there is no tray).
    void closeToTray(DskWindowFrame frame);
    // Shows the main window again and brings it to the front.
    void restore();
    // Keeps the frame and ends the program.
    void quit(std::optional<DskWindowFrame> frame = std::nullopt);

private:
    std::shared_ptr<DskWindowMemory> window_;
    std::shared_ptr<DskTrayMemory> tray_;
    bool trayStarted_ = false;
};

} // namespace orvane
