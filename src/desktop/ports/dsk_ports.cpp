/*
 * Builds the bundle of desktop ports and runs the start and sign-out sequences over it.
 * createDskPorts() picks the bundle: the phone layout outside the test harness and the desktop
 * host get one kept in a DskPortHold, built once until the hold is cleared, while other calls get
 * fresh in-memory ports. The boot functions attach the window, take the instance flag and start
 * the tray, asking stillShown() before each step. Sign-out works on the bundle already held and
 * does not build one.
 */
#include "desktop/ports/dsk_ports.h"

#include "desktop/boot/boot_step.h"
#include "desktop/child/dsk_child_windows.h"
#include "desktop/host/desktop_host.h"
#include "desktop/notify/dsk_notification_service.h"
#include "desktop/ports/dsk_drop_service.h"
#include "desktop/ports/dsk_file_picker.h"
#include "desktop/ports/dsk_single_instance.h"
#include "desktop/tray/dsk_tray_service.h"
#include "desktop/window/dsk_desktop_window_service.h"
#include "desktop/window/dsk_frame_store.h"
#include "desktop/window/dsk_window_bridge.h"
#include "desktop/window/dsk_window_chrome.h"
#include "ui/window/app_layout.h"

#include <QCoreApplication>

namespace orvane {

std::function<QWidget *()> dskWindowIn(std::shared_ptr<QPointer<QWidget>> slot)
{
    // The slot is shared with whoever fills it, so the answer is null until the window is set and
    // null again once it is destroyed.
    return [slot = std::move(slot)]() -> QWidget * { return slot ? slot->data() : nullptr; };
}

DskPorts createDskPortsFor()
{
    DskPorts ports{std::make_shared<DskNoopWindowService>(),   std::make_shared<DskNoopShortcutService>(),
                   std::make_shared<DskNoopDropService>(),     std::make_shared<DskNoopTrayService>(),
                   std::make_shared<DskDesktopNotificationService>(),
                   std::make_shared<DskNoopFilePickerService>(), std::make_shared<DskNoopSingleInstance>(),
                   nullptr};
    // Made last because the chrome works over this bundle's own window and tray; the nullptr above
    // only holds its place.
    ports.chrome = std::make_shared<DskWindowChrome>(ports.window, ports.tray);
    return ports;
}

DskPorts createDskLivePorts(const DskLivePortDeps &deps)
{
    DskWindowBridge::Hooks hooks;
    // The hooks must be wired here, before they are moved into the bridge.
    if (deps.children)
        DskChildWindows::wire(deps.children, hooks);
    auto bridge = std::make_shared<DskWindowBridge>(std::move(hooks));
    bridge->setWindowSource(deps.mainWindow);
    std::shared_ptr<DskFrameStore> frames;
    if (deps.storage)
        frames = std::make_shared<DskSecureFrameStore>(*deps.storage);
    else
        frames = std::make_shared<DskMemoryFrameStore>();
    auto window = std::make_shared<DskDesktopWindowService>(bridge, frames);
    DskPluginTrayService::Hooks trayHooks;
    // The hook holds its own share of the bridge, so the bridge lives at least as long as the hook
    // does.
    trayHooks.bringBack = [bridge] {
        bridge->show();
        bridge->focusWindow();
    };
    DskPorts ports{window,
                   std::make_shared<DskShortcutMemory>(),
                   std::make_shared<DskPluginDropService>(),
                   std::make_shared<DskPluginTrayService>(std::move(trayHooks)),
                   std::make_shared<DskDesktopNotificationService>(QDBusConnection::sessionBus(), deps.noticeClicked),
                   std::make_shared<DskDesktopFilePicker>(),
                   dskProcessInstance(),
                   nullptr};
    ports.chrome = std::make_shared<DskWindowChrome>(ports.window, ports.tray);
    return ports;
}

DskPorts DskPortHold::obtain(const std::function<DskPorts()> &builder)
{
    // Once a bundle is held, the builder is not called. Callers get a copy of the bundle, but the
    // copies point to the same port objects.
    if (!ports_)
        ports_ = builder();
    return *ports_;
}

DskPortHold &dskLivePortHold()
{
    static DskPortHold hold;
    // This second static makes the registration happen once, on the first call. Post routines run
    // while the application object is being destroyed, earlier than the destructors of statics, so
    // the ports go while the application still exists.
    static const bool clearedAtExit = [] {
        qAddPostRoutine([] { dskLivePortHold().clear(); });
        return true;
    }();
    Q_UNUSED(clearedAtExit);
    return hold;
}

DskPorts createDskPorts(const DskLivePortDeps &deps, DskPortHold &hold)
{
    // Tested ahead of the desktop host, so a phone layout on that host still gets the in-memory
    // window and tray. With the harness variable set to "true", the phone layout falls through to
    // the checks below.
    if (phoneLayout() && qgetenv("ORVANE_TEST_HARNESS") != "true") {
        // The phone layout has no window chrome of its own to drive, but its notifications still
        // go to the desktop's service, one for the engine, and a click on one comes back here.
        return hold.obtain([&deps] {
            DskPorts ports = createDskPortsFor();
            ports.notifications =
                std::make_shared<DskDesktopNotificationService>(QDBusConnection::sessionBus(), deps.noticeClicked);
            return ports;
        });
    }
    if (!dskDesktopHost())
        return createDskPortsFor();
    // obtain() runs the builder before it returns, if at all, so capturing deps by reference is
    // enough. The first bundle in a hold stays: a later call with other deps gets the earlier
    // ports.
    return hold.obtain([&deps] { return createDskLivePorts(deps); });
}

namespace {

QCoro::Task<void> acquireInstance(std::shared_ptr<DskSingleInstanceMemory> instance)
{
    // The program claimed the lock before it read any store and a second start hands itself
    // over there: here the flag is only taken for the engine.
    co_await instance->acquire();
}

QCoro::Task<void> startTray(DskPorts ports)
{
    // One of the two is started here, not both: the chrome when the bundle has one, else the bare
    // tray.
    if (ports.chrome)
        co_await ports.chrome->start();
    else
        co_await ports.tray->start();
}

QCoro::Task<void> attachWindow(std::shared_ptr<DskWindowMemory> window)
{
    co_await window->attach();
}

} // namespace

QCoro::Task<void> bootDesktopWindow(DskPorts ports, std::function<bool()> stillShown, BootTraceRing *ring)
{
    // Each step owns its port: a step past its limit runs on after the screen has gone.
    if (!stillShown())
        co_return;
    co_await bootStep(QStringLiteral("window"), attachWindow(ports.window), kBootStepLimit, ring);
    // Asked again because the screen can close while the window step is awaited.
    if (!stillShown())
        co_return;
    co_await bootStep(QStringLiteral("instance"), acquireInstance(ports.singleInstance), kBootStepLimit, ring);
}

QCoro::Task<void> bootDesktopTray(DskPorts ports, std::function<bool()> stillShown, BootTraceRing *ring)
{
    if (!stillShown())
        co_return;
    co_await bootStep(QStringLiteral("tray"), startTray(ports), kBootStepLimit, ring);
}

QCoro::Task<void> bootDesktopChrome(DskPorts ports, std::function<bool()> stillShown, BootTraceRing *ring)
{
    // Passed as copies, since the tray half still needs both; the last use may move them.
    co_await bootDesktopWindow(ports, stillShown, ring);
    co_await bootDesktopTray(std::move(ports), std::move(stillShown), ring);
}

QCoro::Task<void> bootDesktopChrome(DskPorts ports, std::function<bool()> stillShown)
{
    return bootDesktopChrome(std::move(ports), std::move(stillShown), &BootTraceRing::mainEngine());
}

QCoro::Task<void> dskCloseChatWindowsIfV2(DskPortHold &hold)
{
    // An empty hold gives no bundle, which ends dskCloseChatWindows() before it touches a window.
    return dskCloseChatWindows(parseDskShell(), hold.current());
}

QCoro::Task<void> dskCloseChatWindows(DskShellKind kind, std::optional<DskPorts> ports)
{
    if (kind != DskShellKind::V2 || !dskDesktopHost() || !ports)
        co_return;
    try {
        std::shared_ptr<DskWindowMemory> window = ports->window;
        co_await window->closeChildren();
    } catch (...) {
        // The caller goes on with the sign-out whatever happened here.
    }
}

} // namespace orvane
