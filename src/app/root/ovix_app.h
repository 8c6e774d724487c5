#pragma once

#include "app/entry/app_services.h"
#include "app/home/home_controller.h"
#include "home_api/home_pages.h"
#include "ui/theme/ovix_theme.h"

#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace orvane {

class BootTraceRing;
class Clock;
class CoreClient;
class FirstFrameCover;
class LumetBackGuard;
class OvixHome;
class OvixPortraitShell;
class PageStack;
class Timer;
class TimerSource;
class UpdatePageObserver;
class WindowTheme;

// What the root builds its home with besides the process-wide objects: the screens that plug
// into the home, the home's options, and the time it runs on (the system's when none).
struct RootSetup
{
    HomePages pages;
    HomeOptions home;
    Clock *clock = nullptr;
    TimerSource *timers = nullptr;
    // Set by the program's start: the window maps at once with this painted over it, and its
    // home is built once that frame is painted, so the window does not wait for the page.
    // Unset, the home is built with the root.
    std::function<void(QPainter &, const QRect &, const OvixTheme &)> firstFrame;
};

// The root of the main window. It owns the process-wide objects the entry point made, turns the
// skin and font-weight choices into the window's theme, holds the window's page stack with its
// observers, and shows the home page. A change of either choice rebuilds it: a new theme and a
// new core client, while the pages and their state stay.
class OvixApp : public QWidget
{
    Q_OBJECT

public:
    OvixApp(AppServices services, BootTraceRing &ring, RootSetup setup = {}, QWidget *parent = nullptr);
    ~OvixApp() override;

    AppServices &services() { return services_; }
    PageStack &pages() const { return *pages_; }
    const OvixTheme &theme() const;
    WindowTheme &windowTheme() const { return *theme_; }
    // The client of the newest rebuild; the home uses it from then on.
    const std::shared_ptr<CoreClient> &coreClient() const { return core_; }
    int rebuilds() const { return rebuilds_; }
    // The home, once built: at once, or after the first frame with a first-frame painter.
    bool hasHome() const { return home_ != nullptr; }
    OvixHome &home() const { return *home_; }

    LumetBackGuard &backGuard() const { return *guard_; }

    static constexpr QSize kInitialSize{1024, 620};
    // How long a window with a first-frame painter waits for that frame (one that is not
    // exposed is never painted) before it builds its home all the same.
    static constexpr std::chrono::milliseconds kFirstFrameLimit{400};

Q_SIGNALS:
    void rebuilt();
    // The home is built and shown under the window's pages.
    void homeReady();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildHome();
    void rebuild();
    void applyTheme(OvixTheme theme);
    void notePageChanged();

    AppServices services_;
    BootTraceRing &ring_;
    WindowTheme *theme_ = nullptr;
    PageStack *pages_ = nullptr;
    std::unique_ptr<UpdatePageObserver> pageObserver_;
    LumetBackGuard *guard_ = nullptr;
    OvixPortraitShell *portrait_ = nullptr; // only in the phone layout
    std::shared_ptr<CoreClient> core_;
    OvixHome *home_ = nullptr;
    Clock *clock_;
    TimerSource *timers_;
    // What the home is built with, until it is.
    std::optional<RootSetup> homeSetup_;
    FirstFrameCover *cover_ = nullptr;
    std::unique_ptr<Timer> firstFrameLimit_;
    int rebuilds_ = 0;
};

} // namespace orvane
