#pragma once

#include "desktop/live/dsk_live_home_page.h"
#include "update/update_controller.h"

#include <QPointer>
#include <memory>

class QWidget;

namespace orvane {

struct AppServices;
class DskPortHold;
class PersonNameBook;
class SecureStorage;
class SensitiveRuntime;

// What the engine's port bundle acts on, whichever screen builds it first: the main window,
// the engine's storage, the child windows, and where a clicked notice goes (the window comes
// back, then the notice's tap is delivered).
// `hold` is where the window's bundle is kept (the process's when none).
DskLivePortDeps enginePortDeps(std::shared_ptr<QPointer<QWidget>> mainWindow, std::shared_ptr<SecureStorage> storage,
                               const AppServices &services, DskPortHold *hold = nullptr);

// The signed-in page's inputs as the main engine builds them: the port bundle over the main
// window, the preference store over the engine's storage, the child slot, the moments badge
// and the name book the page binds to its account.
DskLiveHomePageDeps engineLiveHomePageDeps(std::shared_ptr<QPointer<QWidget>> mainWindow,
                                           std::shared_ptr<SecureStorage> storage, const AppServices &services,
                                           PersonNameBook &names, DskPortHold *hold = nullptr);

// Taps reach the process, not a window: message taps go to the services' router, friend
// notices to the process's friend-notice router.
void installEngineTapHandlers(const AppServices &services);

// What a tapped notice opens over the signed-in window: a friend notice's requests or the
// friend who accepted, a message notification's conversation.
void engineTapPages(HomePages &pages, const AppServices &services);

// How updates install here: the verified package goes to the desktop's package installer after
// the user's yes, asked over the main window.
UpdateControllerPorts engineUpdatePorts(std::shared_ptr<QPointer<QWidget>> mainWindow,
                                        std::shared_ptr<PackageInstaller> installer = nullptr);

// The process's one notice center over the services' SDK (listening from now on, signed in or
// not): word-list pushes reach `sensitive`.
void attachEngineNoticeCenter(AppServices &services, SensitiveRuntime &sensitive);

// The notice strip of the desktop's signed-in page: the services' notice center.
void engineLiveNotices(DskLiveHomePageDeps &live, const AppServices &services);

// What every face's signed-in services reach in the engine: the operator notices' read state
// kept in the engine's storage, and system notifications through the notification service of
// the desktop page's port bundle.
void engineSignedInPages(HomePages &pages, const DskLiveHomePageDeps &live, std::shared_ptr<SecureStorage> storage);

} // namespace orvane
