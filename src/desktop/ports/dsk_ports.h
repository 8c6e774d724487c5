#pragma once

#include "desktop/host/desktop_host.h"
#include "desktop/ports/dsk_service_memory.h"
#include "desktop/ports/dsk_window_memory.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace orvane {

class DskChildWindows;
class DskWindowChrome;

class BootTraceRing;
class SecureStorage;
class TimerSource;

// Everything a desktop screen may ask of the operating system, in one bundle.
struct DskPorts
{
    std::shared_ptr<DskWindowMemory> window;
    std::shared_ptr<DskShortcutMemory> shortcuts;
    std::shared_ptr<IDropService> drops;
    std::shared_ptr<DskTrayMemory> tray;
    std::shared_ptr<DskNotificationMemory> notifications;
    std::shared_ptr<DskFilePickerMemory> filePicker;
    std::shared_ptr<DskSingleInstanceMemory> singleInstance;
    // Close-to-tray, restore and quit for every page of the main window, over the ports above.
    std::shared_ptr<DskWindowChrome> chrome;
};

// What the live bundle acts on: the main window (it may still be hidden) and the storage
// that keeps its frame. Both must outlive the bundle.
struct DskLivePortDeps
{
    // Asked for the main window each time until it answers one: the ports may be built before
    // the window is made.
    std::function<QWidget *()> mainWindow;
    SecureStorage *storage = nullptr;
    // Opens and closes the child chat windows; without it the window port opens none.
    std::shared_ptr<DskChildWindows> children;
    // Gets what a clicked notice carries (a friend notice's kind and account); without it a
    // notice offers no click.
    std::function<void(const QVariantMap &tap)> noticeClicked;
};

// The main window held in a slot that is filled once the window is made.
std::function<QWidget *()> dskWindowIn(std::shared_ptr<QPointer<QWidget>> slot);

// A new in-memory bundle at every call; notifications are real in both bundles.
DskPorts createDskPortsFor();
// A new live bundle over the main window.
DskPorts createDskLivePorts(const DskLivePortDeps &deps);

// The one live bundle of an engine, built on first use.
class DskPortHold
{
public:
    DskPorts obtain(const std::function<DskPorts()> &builder);
    std::optional<DskPorts> current() const { return ports_; }
    void clear() { ports_.reset(); }

private:
    std::optional<DskPorts> ports_;
};

// The holder of the main engine. A process default because every screen that asks for the
// ports (sign-in window, live home, desktop shell) runs in the main engine and must share
// one bundle, while child chat windows use none. Emptied as the application object goes, so
// the tray and window objects never outlive it.
DskPortHold &dskLivePortHold();

// The engine's live bundle on the desktop host, else a fresh in-memory one.
DskPorts createDskPorts(const DskLivePortDeps &deps, DskPortHold &hold = dskLivePortHold());

// The traced start of the chrome, run when the sign-in window or the desktop shell is first
// shown: window, single-instance flag, tray; each step bounded, a failure traced and the
// next step run; a screen that is gone stops the sequence at the next check.
QCoro::Task<void> bootDesktopChrome(DskPorts ports, std::function<bool()> stillShown, BootTraceRing *ring);
QCoro::Task<void> bootDesktopChrome(DskPorts ports, std::function<bool()> stillShown);
// The same sequence in two halves, for a start that shows its window before its first frame:
// the window and the single-instance flag, then (once the first frame is on the screen) the tray.
QCoro::Task<void> bootDesktopWindow(DskPorts ports, std::function<bool()> stillShown, BootTraceRing *ring);
QCoro::Task<void> bootDesktopTray(DskPorts ports, std::function<bool()> stillShown, BootTraceRing *ring);

// Closes every child chat window of the engine before a sign-out, an unauthorised reply or a
// kick: only for the v2 shell on the desktop host, and only when the engine has a live
// bundle (without one no child window was opened). Never fails.
QCoro::Task<void> dskCloseChatWindowsIfV2(DskPortHold &hold = dskLivePortHold());
// The same for a given shell kind and bundle.
QCoro::Task<void> dskCloseChatWindows(DskShellKind kind, std::optional<DskPorts> ports);

} // namespace orvane
