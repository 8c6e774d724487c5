#include "app/entry/engine_live.h"

#include "app/entry/app_services.h"
#include "contacts/person_name_book.h"
#include "desktop/host/dsk_pref_store.h"
#include "desktop/ports/dsk_package_installer.h"
#include "update/install/update_install_confirm.h"
#include "desktop/live/dsk_live_friend_pages.h"
#include "desktop/live/dsk_live_message_open.h"
#include "desktop/ports/dsk_ports.h"
#include "desktop/window/dsk_window_chrome.h"
#include "im/teams/team_exit_log.h"
#include "contacts/friend_notice_router.h"
#include "notices/message_notify.h"
#include "imsdk/nim_sdk.h"
#include "notices/notice_center.h"
#include "notices/ops/ops_notice_ledger.h"
#include "sensitive/sensitive_runtime.h"
#include "social/moments_comment_badge.h"
#include "teams/news/team_news_badge.h"
#include "update/update_taps.h"

#include <QWidget>

namespace orvane {

DskLivePortDeps enginePortDeps(std::shared_ptr<QPointer<QWidget>> mainWindow, std::shared_ptr<SecureStorage> storage,
                               const AppServices &services, DskPortHold *hold)
{
    DskLivePortDeps deps{dskWindowIn(std::move(mainWindow)), storage.get(), services.childWindows};
    DskPortHold *bundles = hold ? hold : &dskLivePortHold();
    deps.noticeClicked = [bundles, window = deps.mainWindow](const QVariantMap &tap) {
        // The window comes back first, as for a second start, so what the notice opens shows.
        if (const std::optional<DskPorts> ports = bundles->current(); ports && ports->chrome)
            ports->chrome->restore();
        // A face without window chrome of its own (the phone layout) is shown here.
        if (QWidget *main = window ? window() : nullptr; main && (!main->isVisible() || main->isMinimized())) {
            main->showNormal();
            main->raise();
            main->activateWindow();
        }
        // A message notification names its conversation; a friend notice its kind and account.
        if (tap.contains(QStringLiteral("sessionId")))
            deliverMessageNotificationTap(tap);
        else
            deliverFriendNoticeTap(tap);
    };
    return deps;
}

DskLiveHomePageDeps engineLiveHomePageDeps(std::shared_ptr<QPointer<QWidget>> mainWindow,
                                           std::shared_ptr<SecureStorage> storage, const AppServices &services,
                                           PersonNameBook &names, DskPortHold *hold)
{
    DskLiveHomePageDeps live;
    // The storage stays held: the bundle's frame store uses it.
    live.ports = [deps = enginePortDeps(mainWindow, storage, services, hold), storage, hold] {
        return hold ? createDskPorts(deps, *hold) : createDskPorts(deps);
    };
    live.prefs = std::make_shared<DskSecurePrefStore>(*storage);
    // Child chat windows reach the signed-in home through the engine's slot.
    live.home.childSlot = services.childSlot;
    // The one hidden-conversation controller, attached by whichever signed-in home is live.
    live.home.hidden = services.hidden.get();
    live.home.momentsBadge = &MomentsCommentBadge::instance();
    live.home.teamNewsBadge = &TeamNewsBadge::instance();
    // The one team exit ledger, bound with the secure store by whichever signed-in home is live.
    live.home.teamExits = &TeamExitLog::instance();
    live.home.teamExitStore = services.teamExits;
    // Each signed-in page names people from its own account's book: binding to another
    // account empties what the previous one left.
    live.home.names = &names;
    live.home.bindNames = [book = &names](QString accid) { return book->bindAccount(std::move(accid)); };
    engineLiveNotices(live, services);
    return live;
}

void installEngineTapHandlers(const AppServices &services)
{
    installMessageNotificationTapHandler(
        [router = QPointer<MessageNotifyRouter>(services.messageNotify.get())](const QVariant &args) {
            if (router)
                router->note(args);
        });
    installFriendNoticeTapHandler([](const QVariant &payload) { FriendNoticeRouter::instance().note(payload); });
}

void engineTapPages(HomePages &pages, const AppServices &services)
{
    pages.openFriendRequests = [](FriendPageArgs args) {
        dskOpenNoticedFriendRequests(args.window, std::move(args.core), std::move(args.session));
    };
    pages.openFriendProfile = [](FriendPageArgs args, QString accid) {
        dskOpenNoticedFriendProfile(args.window, std::move(args.session), std::move(accid));
    };
    pages.openMessageChat = dskMessageChatOpener(services.childWindows);
}

UpdateControllerPorts engineUpdatePorts(std::shared_ptr<QPointer<QWidget>> mainWindow,
                                        std::shared_ptr<PackageInstaller> installer)
{
    UpdateControllerPorts ports;
    ports.installer = installer ? std::move(installer) : std::make_shared<DskPackageInstaller>();
    ports.confirmInstall = updateInstallConfirmOver([mainWindow]() -> QWidget * { return mainWindow->data(); });
    return ports;
}

void attachEngineNoticeCenter(AppServices &services, SensitiveRuntime &sensitive)
{
    NoticeCenterDeps deps;
    deps.refreshLexicon = [runtime = QPointer<SensitiveRuntime>(&sensitive)](std::optional<QString> version) {
        if (runtime)
            runtime->refreshNow(std::move(version));
    };
    services.notices = createNoticeCenter(services.nimSdk->notificationService(), std::move(deps));
}

void engineLiveNotices(DskLiveHomePageDeps &live, const AppServices &services)
{
    live.notices = services.notices.get();
}

namespace {

// A notification that cannot show changes nothing in the window.
QCoro::Task<void> showSignedInNotice(std::shared_ptr<DskNotificationMemory> notifications, DskNotice notice)
{
    try {
        co_await notifications->show(std::move(notice));
    } catch (...) {
    }
}

} // namespace

void engineSignedInPages(HomePages &pages, const DskLiveHomePageDeps &live, std::shared_ptr<SecureStorage> storage)
{
    pages.opsNoticeStore = [storage] { return createOpsNoticeReadStore(storage); };
    pages.notify = [windowPorts = live.ports](QString title, QString body, QVariantMap tap) {
        const DskPorts ports = windowPorts ? windowPorts() : DskPorts{};
        if (!ports.notifications)
            return;
        showSignedInNotice(ports.notifications,
                           DskNotice{std::move(title), std::move(body), DskNoticeLevel::normal, std::move(tap)});
    };
}

} // namespace orvane
