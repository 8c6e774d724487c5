#include "desktop/window/dsk_window_chrome.h"

#include "desktop/host/desktop_host.h"
#include "desktop/ports/dsk_service_memory.h"
#include "desktop/ports/dsk_window_memory.h"

#include <QApplication>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

namespace orvane {

DskWindowChrome::DskWindowChrome(std::shared_ptr<DskWindowMemory> window, std::shared_ptr<DskTrayMemory> tray)
    : window_(std::move(window)), tray_(std::move(tray))
{
    // The window system's close takes the caption's road: one way to the tray for every page.
    if (window_) {
        QPointer<DskWindowChrome> self(this);
        window_->setSystemCloseHandler([self] {
            if (self)
                self->closeToTray(DskWindowFrame{}.clampedToMinimum());
        });
    }
    if (!tray_)
        return;
    connect(tray_.get(), &DskTrayMemory::actionRaised, this, [this](DskTrayAction action) {
        if (action == DskTrayAction::openMain)
            restore();
        else if (action == DskTrayAction::quit)
            quit();
    });
}

DskWindowChrome::~DskWindowChrome()
{
    if (window_)
        window_->setSystemCloseHandler({});
}

DskWindowFrame DskWindowChrome::frameOf(const QWidget *page)
{
    DskWindowFrame frame;
    if (page) {
        const QWidget *top = page->window();
        frame = DskWindowFrame{0, 0, double(top->width()), double(top->height())};
    }
    return frame.clampedToMinimum();
}

QCoro::Task<void> DskWindowChrome::start()
{
    const std::shared_ptr<DskTrayMemory> tray = tray_;
    // The engine starts it with the first page; the screens that ask again find it running.
    if (!tray || trayStarted_)
        co_return;
    trayStarted_ = true;
    co_await tray->start();
    // Hidden to the tray, the main window is no window Qt counts: closing the last child chat
    // window would otherwise end the program behind the user's back.
    if (dskDesktopHost() && QSystemTrayIcon::isSystemTrayAvailable())
        QApplication::setQuitOnLastWindowClosed(false);
}

void DskWindowChrome::closeToTray(DskWindowFrame frame)
{
    if (!window_)
        return;
    window_->remember(frame); // runs on by itself
    if (tray_)
        tray_->hideMain();
    window_->close();
}

void DskWindowChrome::restore()
{
    if (tray_)
        tray_->showMain();
    if (window_)
        window_->open();
}

void DskWindowChrome::quit(std::optional<DskWindowFrame> frame)
{
    if (!window_)
        return;
    // The live port keeps the window's real bounds when it can read them.
    window_->remember(frame.value_or(DskWindowFrame{}.clampedToMinimum()));
    window_->quit();
}

} // namespace orvane
