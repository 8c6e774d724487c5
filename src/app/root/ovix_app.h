#pragma once

#include "app/entry/app_services.h"
#include "app/home/home_controller.h"
#include "home_api/home_pages.h"
#include "ui/theme/ovix_theme.h"

#include <QWidget>
#include <memory>

namespace orvane {

class BootTraceRing;
class Clock;
class CoreClient;
class LumetBackGuard;
class OvixHome;
class OvixPortraitShell;
class PageStack;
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
    OvixHome &home() const { return *home_; }

    LumetBackGuard &backGuard() const { return *guard_; }

    static constexpr QSize kInitialSize{1024, 620};

Q_SIGNALS:
    void rebuilt();

protected:
    void changeEvent(QEvent *event) override;

private:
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
    int rebuilds_ = 0;
};

} // namespace orvane
