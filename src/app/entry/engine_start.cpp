#include "app/entry/engine_start.h"

#include "app/entry/engine_live.h"
#include "ui/kit/ovix_toast.h"
#include "ui/prefs/dialog_motion_store.h"
#include "ui/prefs/font_weight_store.h"
#include "ui/prefs/language_store.h"
#include "ui/prefs/skin_controller.h"
#include "ui/prefs/skin_store.h"
#include "ui/theme/ovix_theme.h"
#include "ui/window/app_visibility.h"
#include "app/root/ovix_app.h"
#include "app/session/session_store.h"
#include "chat/chat_memory_wipe.h"
#include "chat/chat_notice.h"
#include "chat/chat_recall_notice_store.h"
#include "chat/chat_run_services.h"
#include "chat/composer/file_dialog_port.h"
#include "chat/screens/chat_page_state.h"
#include "phrases/common_phrases_chat.h"
#include "im/hidden/hidden_controller.h"
#include "im/hidden/hidden_records.h"
#include "im/hidden/hidden_store.h"
#include "contacts/friend_notice.h"
#include "contacts/friend_notice_router.h"
#include "contacts/name_book_store.h"
#include "contacts/person_name_book.h"
#include "core/base/brand.h"
#include "core/base/time_source.h"
#include "desktop/boot/boot_step.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/child/dsk_child_host.h"
#include "desktop/child/dsk_child_launch.h"
#include "desktop/child/dsk_child_run.h"
#include "desktop/child/dsk_child_slot.h"
#include "desktop/child/dsk_child_windows.h"
#include "desktop/live/dsk_live_friend_pages.h"
#include "desktop/host/desktop_host.h"
#include "desktop/ports/dsk_ports.h"
#include "desktop/ports/dsk_single_instance.h"
#include "desktop/shell/dsk_first_frame.h"
#include "desktop/shell/dsk_pictures.h"
#include "desktop/signin/dsk_signin_page.h"
#include "desktop/window/dsk_window_bridge.h"
#include "desktop/window/dsk_window_chrome.h"
#include "im/read/nim_read_port.h"
#include "im/session/nim_db_key.h"
#include "im/session/nim_session.h"
#include "im/session/nim_token_store.h"
#include "im/read/roaming_sync.h"
#include "media/pictures_folder/desktop_photo_channel.h"
#include "media/location/position_source.h"
#include "media/pictures_folder/photo_library.h"
#include "im/stores/data_source_store.h"
#include "im/stores/notify_user_settings_store.h"
#include "im/stores/read_receipts_store.h"
#include "im/stores/stick_top_store.h"
#include "im/stores/team_exit_store.h"
#include "im/stores/team_stale_store.h"
#include "im/stores/unread_hold_store.h"
#include "im/teams/team_stale_controller.h"
#include "imsdk/nim_sdk.h"
#include "imsdk/nim_storage_service.h"
#include "media/files/chat_file_cache.h"
#include "imsdk_client/nim_sdk_factory.h"
#include "notices/message_notify.h"
#include "notices/notice_center.h"
#include "platform/secure_storage_factory.h"
#include "platform/vault_secure_storage.h"
#include "sensitive/sensitive_runtime.h"
#include "social/moments_comment_badge.h"
#include "update/update_client.h"
#include "update/update_controller.h"
#include "update/update_host_platform.h"
#include "update/update_skip_store.h"
#include "update/update_taps.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <chrono>
#include <utility>

namespace orvane {

namespace {

constexpr std::chrono::milliseconds kCjkFontLimit{3'000};

// The fonts are readied beside the start-up from the program's first line (its font warm-up)
// and found by fontconfig when text is first shaped: the step has nothing of its own to do.
QCoro::Task<void> engineCjkFonts() { co_return; }

// A desktop window has no orientation to lock; the step stays so the trace keeps its shape.
QCoro::Task<void> lockClientPortrait(BootTraceRing *ring)
{
    co_await bootStep(QStringLiteral("portrait"), []() -> QCoro::Task<void> { co_return; }(), kBootStepLimit, ring);
}

// The main window is frameless from its first show: the step decides it before the window
// exists, and the window takes it before show(), never as a system frame that turns later.
QCoro::Task<void> armEngineFrame(std::shared_ptr<bool> frameless)
{
    // Only the current shell draws its own caption; the legacy shell keeps the system frame.
    *frameless = dskUseV2Shell();
    co_return;
}

// The IM session over the engine's own storage and configuration: its sign-in tokens in the
// engine's storage and its app key the configuration's, not the built-in brand's.
std::shared_ptr<NimSession> engineNimSession(const EngineEnvironment &environment, const AppServices &services)
{
    NimSessionDeps deps;
    deps.sdk = services.nimSdk.get();
    deps.tokens = createNimTokenCache(environment.storage);
    deps.databaseKey = environment.databaseKey;
    deps.appKey = [key = services.config.nimAppKey] { return key; };
    if (!environment.imFolder.isEmpty())
        deps.dbRoot = [folder = environment.imFolder](bool encrypted) { return nimDbRootUnder(folder, encrypted); };
    return createNimSession(std::move(deps));
}

// The window's look before its first page: in the desktop shell the page it is about to show
// (the sign-in window, or the shell when an account is remembered); elsewhere the page colour
// the phone's pages and the legacy shell's pages start on.
std::function<void(QPainter &, const QRect &, const OvixTheme &)> engineFirstFrame(bool signedIn)
{
    if (!dskUseV2Shell())
        return [](QPainter &painter, const QRect &area, const OvixTheme &theme) { painter.fillRect(area, theme.pageBg); };
    const DskFirstPage page = signedIn ? DskFirstPage::Shell : DskFirstPage::SignIn;
    return [page](QPainter &painter, const QRect &area, const OvixTheme &theme) {
        paintDskFirstFrame(painter, area, page, theme.pageBg);
    };
}

} // namespace

EngineEnvironment EngineEnvironment::program()
{
    EngineEnvironment environment;
    environment.storage = defaultSecureStorage();
    environment.ring = &BootTraceRing::mainEngine();
    environment.language = &appLanguageStore();
    environment.dialogMotion = &DialogMotionStore::instance();
    environment.makeSdk = [] { return createNimSdk(); };
    environment.instance = dskProcessInstance();
    environment.sensitive = &SensitiveRuntime::instance();
    environment.windowFirst = true;
    // A child started on its own has no main window to talk to: it shows so and ends when closed.
    environment.runChild = [](const DskChildLaunch &launch) { runDskChildWindow(launch, nullptr)->show(); };
    return environment;
}

void completeEngineServices(AppServices &services, const std::shared_ptr<SecureStorage> &storage, TimerSource &timers)
{
    services.skin = std::make_unique<SkinController>(services.skinStore);
    services.fontWeight = std::make_unique<FontWeightController>(services.fontWeightStore);
    services.dataSources = createDataSourceStore(storage);
    services.stickTop = createStickTopStore(storage);
    services.unreadHolds = createUnreadHoldStore(storage);
    services.hiddenStore = createHiddenConversationStore(storage);
    services.hiddenRecords =
        std::make_shared<HiddenRecordsClient>(services.config.apiBase, HiddenRecordsClient::kTimeLimit, timers);
    services.hidden = std::make_unique<HiddenConversationController>(services.hiddenStore, services.hiddenRecords);
    services.staleTeamStore = createStaleTeamConversationStore(storage);
    services.staleTeams = std::make_unique<StaleTeamConversationController>(services.staleTeamStore);
    services.teamExits = createTeamExitStore(storage);
    services.readPort = createNimReadPort(*services.nimSdk);
    services.roamSync = createRoamSync(*services.nimSdk);
    media::ChatFileServices chatFiles;
    chatFiles.storage = &services.nimSdk->storageService();
    services.chat = createChatRunServices(chatFiles);
    // The chat switches live in this engine's storage, as its other stores do.
    services.chat->readReceipts = std::make_shared<ShowReadReceiptStore>(storage);
    services.chat->recallNotices = std::make_shared<ShowRecallNoticeStore>(storage);
    // The photo channel's pickers open the program's file dialogs.
    media::desktopPhotoSide().setFileDialogs(std::make_shared<QtFileDialogPort>());
    services.photoLibrary = std::make_shared<IoPhotoLibrary>(media::desktopPhotoChannel());
    // Every chat page of the run picks photos from this library and opens the phrases here.
    services.chat->photos = services.photoLibrary;
    services.chat->openCommonPhrases = [](ChatPageState &page, QWidget *anchor) {
        openCommonPhrasesForChat(&page, anchor);
    };
    services.childSlot = std::make_shared<DskChildHandlerSlot>();
    services.childWindows = std::make_shared<DskChildWindows>(std::make_shared<DskWindowHost>(dskChildEngine()),
                                                              services.childSlot, timers);
}

std::function<QWidget *(const SignInPageArgs &)> engineSignInPage(std::shared_ptr<QPointer<QWidget>> mainWindow,
                                                                 std::shared_ptr<SecureStorage> storage,
                                                                 const AppServices &services, DskPortHold *hold)
{
    return [ports = enginePortDeps(std::move(mainWindow), storage, services, hold), storage,
            sources = services.dataSources, hold](const SignInPageArgs &args) {
        return makeDskSignInWindow(args, DskSignInWindowDeps{ports, sources, hold});
    };
}

QCoro::Task<std::unique_ptr<OvixApp>> startEngine(QStringList arguments, EngineEnvironment environment)
{
    BootTraceRing *ring = environment.ring;
    Brand::current(); // a missing or malformed configuration stops the engine here
    ring->trace(QStringLiteral("binding"), QStringLiteral("ok"));
    // "--position-nmea=<file>" (or ORVANE_POSITION_NMEA) replays a position offline instead of
    // asking the system's position service.
    if (auto nmea = media::positionNmeaFileFrom(arguments, qEnvironmentVariable("ORVANE_POSITION_NMEA")))
        media::setPositionNmeaFile(std::move(nmea));

    if (DskChildLaunch::isChildArgs(arguments)) {
        ring->trace(QStringLiteral("child"), QStringLiteral("ok"));
        if (environment.runChild)
            environment.runChild(DskChildLaunch::fromArgs(arguments));
        co_return std::unique_ptr<OvixApp>();
    }

    // A second start on the same profile hands itself to the running program before it reads
    // a store, and ends.
    if (!co_await dskClaimProgramInstance(environment.instance)) {
        ring->trace(QStringLiteral("instance"), QStringLiteral("handed-over"));
        co_return std::unique_ptr<OvixApp>();
    }

    // The only step that is not awaited; the next ones follow at once.
    bootStep(QStringLiteral("cjk-font"), engineCjkFonts(), kCjkFontLimit, ring);
    // Qt builds its accessibility tree on demand, when an assistive technology asks for it.
    co_await lockClientPortrait(ring);

    AppServices services;
    services.config = environment.config.value_or(PocConfig::fromEnvironment());
    const std::shared_ptr<SecureStorage> storage = environment.storage;
    // The process-wide notification settings live in the engine's storage.
    NotifyUserSettingsStore::useProcessStorage(storage);
    services.sessionStore = createSessionStore(storage);
    services.skinStore = createSkinStore(storage);

    const std::optional<std::optional<SessionInfo>> restored =
        co_await bootWithin(QStringLiteral("sessions"), services.sessionStore->load(), kBootStepLimit, ring);
    const std::optional<SessionInfo> session = restored ? *restored : std::nullopt;
    // The skin shown before sign-in is the last active account's, or the one saved for nobody.
    services.skinStore->setAccount(session ? std::optional<QString>(session->accid) : std::nullopt);
    co_await bootStep(QStringLiteral("skin"), services.skinStore->hydrate(), kBootStepLimit, ring);
    co_await bootStep(QStringLiteral("language"), environment.language->hydrate(), kBootStepLimit, ring);
    services.fontWeightStore = createFontWeightStore(storage);
    co_await bootStep(QStringLiteral("font"), services.fontWeightStore->hydrate(), kBootStepLimit, ring);
    services.dialogMotion = environment.dialogMotion;
    co_await bootStep(QStringLiteral("dialog-motion"), environment.dialogMotion->load(), kBootStepLimit, ring);
    services.updateSkips = createUpdateSkipStore(services.config.channel, storage);
    co_await bootStep(QStringLiteral("update-store"), services.updateSkips->hydrate(), kBootStepLimit, ring);
    // The ports act on the main window, which exists only below: they find it in this slot on
    // first use after it is filled, whichever screen asked for them first.
    auto mainWindow = std::make_shared<QPointer<QWidget>>();
    services.update = std::make_unique<UpdateController>(services.config.channel,
                                                         createUpdateClient(services.config.apiBase),
                                                         updateHostPlatformFor(currentPlatformTag()), services.updateSkips,
                                                         engineUpdatePorts(mainWindow, environment.installer));
    services.messageNotify = std::make_unique<MessageNotifyRouter>();
    installEngineTapHandlers(services);
    installUpdateNotificationTapHandler([update = QPointer<UpdateController>(services.update.get())] {
        if (update)
            update->markUpdateDialogPending();
    });

    auto frameless = std::make_shared<bool>(false);
    co_await bootStep(QStringLiteral("frame"), armEngineFrame(frameless), kBootStepLimit, ring);

    ring->trace(QStringLiteral("runApp"), QStringLiteral("take"));
    services.nimSdk = environment.makeSdk();
    // The core client factory installs the watch once the application root makes its client.
    bindTeamClearNoticeWatch(*services.nimSdk);
    bindMemoryWipeNoticeWatch(*services.nimSdk);
    completeEngineServices(services, storage, systemTimers());
    SensitiveRuntime *sensitive = environment.sensitive ? environment.sensitive : &SensitiveRuntime::instance();
    // One center for the process: it listens from now on, signed in or not.
    attachEngineNoticeCenter(services, *sensitive);
    // The process's name book keeps each account's names in this engine's storage.
    PersonNameBook &names = PersonNameBook::instance();
    names.setStoreFactory([storage] { return createNameBookStore(storage); });

    RootSetup setup;
    setup.pages.signIn = engineSignInPage(mainWindow, storage, services, environment.ports);
    DskPictures::instance().setLoader(winPublicPictureLoader());
    DskLiveHomePageDeps live = engineLiveHomePageDeps(mainWindow, storage, services, names, environment.ports);
    if (environment.instance) {
        // A later start of the program brings this window back, whichever page it shows.
        environment.instance->onRaise([ports = live.ports, ring] {
            if (const std::shared_ptr<DskWindowChrome> chrome = ports().chrome)
                chrome->restore();
            ring->trace(QStringLiteral("raise"), QStringLiteral("ok"));
        });
    }
    const std::function<DskPorts()> windowPorts = live.ports;
    // The process's one foreground, over the main window whichever signed-in page comes and
    // goes; made and installed here before any page asks.
    AppVisibility &foreground = AppVisibility::instance();
    foreground.install();
    live.foreground = &foreground;
    engineSignedInPages(setup.pages, live, storage);
    setup.pages.live = dskLiveHomePageFactory(std::move(live));
    engineTapPages(setup.pages, services);
    setup.home.foreground = [] { return appIsForeground(); };
    setup.home.updates = services.update.get();
    setup.home.updateController = services.update.get();
    setup.home.sensitive = sensitive;
    setup.home.names = &names;
    setup.home.nim = engineNimSession(environment, services);
    DialogMotionStore *dialogMotion = services.dialogMotion;
    // A first start reads its stores without the keychain; the key is asked for once the first
    // page is on the screen, and a keychain that gives none is told then (below).
    const std::shared_ptr<VaultSecureStorage> vault = std::dynamic_pointer_cast<VaultSecureStorage>(storage);
    const bool openVaultAfterFrame = vault && !vault->isOpen();
    // Filled once the window exists, below.
    auto startTray = std::make_shared<std::function<void()>>();
    setup.home.afterBootFrame = [vault, openVaultAfterFrame, startTray] {
        if (openVaultAfterFrame)
            VaultSecureStorage::openAhead(vault);
        if (*startTray)
            std::exchange(*startTray, {})();
    };
    if (environment.windowFirst)
        setup.firstFrame = engineFirstFrame(session.has_value());
    useOvixApplicationFont();
    auto root = std::make_unique<OvixApp>(std::move(services), *ring, std::move(setup));
    *mainWindow = root.get();
    // Dialogs and pages in this window follow this engine's switch.
    bindDialogMotion(root.get(), dialogMotion);
    foreground.watch(root.get());
    if (*frameless)
        dskArmMainFrame(*root);
    root->show();
    // The map goes to the window system now, not after the work queued behind this start (the
    // port bundle below talks to the session bus first).
    if (environment.windowFirst)
        QGuiApplication::sync();
    if (*frameless) {
        // Made before any page (the pages come with the home, after this start): a hold page
        // shown at start-up finds them for its caption.
        const DskPorts ports = windowPorts();
        // The window's close handling and the tray start here once, whichever page shows first;
        // a hold page has no screen of its own that would start them. The tray waits for the
        // first frame: its pictures and its talk with the desktop are not what the page needs.
        const std::function<bool()> shown = [window = QPointer<QWidget>(root.get())] {
            return window && window->isVisible();
        };
        bootDesktopWindow(ports, shown, ring);
        *startTray = [ports, shown, ring] { bootDesktopTray(ports, shown, ring); };
    }
    // Said once, when the first window shows or when the keychain answers after that: it gave
    // no key, so this run keeps its values in memory and the next start asks to sign in again.
    if (vault) {
        // Run by the vault's own signal or now: the vault is there whenever this runs.
        const auto tell = [window = root.get(), store = vault.get()] {
            if (!store->keepsValuesOnDisk())
                showOvixToast(window, kKeychainInMemoryText, window->theme());
        };
        if (vault->isOpen())
            tell();
        else
            QObject::connect(vault.get(), &VaultSecureStorage::opened, root.get(), tell, Qt::SingleShotConnection);
    }
    ring->trace(QStringLiteral("runApp"), QStringLiteral("ok"));
    co_return root;
}

} // namespace orvane
