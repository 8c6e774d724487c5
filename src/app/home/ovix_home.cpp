#include "app/home/ovix_home.h"

#include "app/home/phone_me_args.h"
#include "app/home/signed_in_faces.h"
#include "desktop/live/dsk_live_home_page.h"
#include "phone/inbox/inbox_chat_kit.h"
#include "phone/inbox/inbox_page.h"
#include "app/home/phone_settings_wiring.h"
#include "friends/friend_screens.h"
#include "friends/friends_page.h"
#include "phone/feedback/feedback_page.h"
#include "phone/moments/moments_args.h"
#include "phone/settings/push_phone_settings.h"

#include "holds/ban_hold_page.h"
#include "holds/kick_hold_page.h"
#include "holds/lock_hold_page.h"
#include "app/home/home_welcome.h"
#include "ui/kit/ovix_toast.h"
#include "ui/nav/page_stack.h"
#include "app/session/auth_session_controller.h"
#include "core/transport/errors.h"
#include "desktop/boot/boot_canvas.h"
#include "desktop/caption/dsk_hold_caption.h"
#include "desktop/host/desktop_host.h"
#include "desktop/live/dsk_live_notices.h"
#include "notices/notice_center.h"
#include "notices/ops/ops_notice_host.h"
#include "desktop/shell/dsk_framed_page.h"
#include "ui/window/app_visibility.h"
#include "update/hosts/open_update_page.h"
#include "update/hosts/ovix_update_banner.h"
#include "update/hosts/update_scope.h"
#include "update/update_controller.h"
#include "app/entry/app_services.h"
#include "im/teams/team_events.h"
#include "im/teams/team_exit_log.h"
#include "imsdk/nim_sdk.h"
#include "notices/sound_service.h"
#include "legacy/windows_desktop_shell.h"
#include "legacy/windows_live_home_page.h"
#include "phone/login/login_page.h"
#include "chat_open/pushed_chat_links.h"
#include "phone/plus/home_plus_menu.h"
#include "phone/shell/home_shell.h"
#include "platform/notify_permission.h"
#include "phone/splash/brand_splash.h"
#include "ui/window/app_layout.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace orvane {
namespace {

// The legacy desktop shell on the desktop host (the phone layout turns the host off).
bool legacyShell() { return dskDesktopHost() && !dskShellIsV2(); }

// The services of the page the home shows; none before sign-in or once the home is gone.
SignedInServices *signedInServicesOf(const QPointer<QWidget> &home)
{
    auto *shown = qobject_cast<OvixHome *>(home.data());
    return shown ? SignedInServices::of(shown->currentPage()) : nullptr;
}

// Without a face to open it, a tapped conversation is left where it is.
QCoro::Task<MessageChatOutcome> noMessageChat() { co_return MessageChatOutcome::Opened; }

// The banner's install action may run after the home went away.
QCoro::Task<void> openUpdatePageFrom(QPointer<QWidget> context)
{
    if (context)
        co_await openUpdatePage(context);
}

} // namespace

OvixHome::OvixHome(std::shared_ptr<CoreClient> core, AppServices &services, BootTraceRing &ring, Clock &clock,
                   TimerSource &timers, HomePages pages, OvixTheme theme, HomeOptions options, QWidget *parent)
    : QWidget(parent), pages_(std::move(pages)), theme_(std::move(theme))
{
    setObjectName(QStringLiteral("ovix-home"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // The legacy shell keeps the phone layout's splash gate around its pages.
    if (phoneLayout() || legacyShell()) {
        // Whatever the phone home chooses waits behind the brand splash for its first beats.
        gate_ = new BrandSplashGate(theme_.pageBg, timers, defaultMotionGate(), this);
        layout_->addWidget(gate_);
    }

    QPointer<QWidget> self(this);
    if (!options.openUpdatePage)
        options.openUpdatePage = [self] { return openUpdatePageFrom(self); };
    // A tapped notification opens the way the face on screen opens things; a page without the
    // signed-in services (a test's own) takes the pages' openers.
    if (!options.openMessageChat) {
        options.openMessageChat = [self, open = pages_.openMessageChat](MessageChatArgs args) {
            args.window = self ? self->window() : nullptr;
            if (SignedInServices *services = signedInServicesOf(self))
                return services->openMessageChat(std::move(args));
            return open ? open(std::move(args)) : noMessageChat();
        };
    }
    if (!options.openFriendRequests) {
        options.openFriendRequests = [self, open = pages_.openFriendRequests](FriendPageArgs args) {
            args.window = self ? self->window() : nullptr;
            if (SignedInServices *services = signedInServicesOf(self))
                services->openFriendRequests(std::move(args));
            else if (open)
                open(std::move(args));
        };
    }
    if (!options.openFriendProfile) {
        options.openFriendProfile = [self, open = pages_.openFriendProfile](FriendPageArgs args, QString accid) {
            args.window = self ? self->window() : nullptr;
            if (SignedInServices *services = signedInServicesOf(self))
                services->openFriendProfile(std::move(args), accid);
            else if (open)
                open(std::move(args), std::move(accid));
        };
    }
    if (!options.foreground) {
        // A window hidden to the tray is not in the foreground.
        options.foreground = [self] {
            return QGuiApplication::applicationState() == Qt::ApplicationActive && self && self->window()->isVisible();
        };
    }
    controller_ = new HomeController(std::move(core), services, ring, clock, timers, std::move(options), this);
    controller_->setFrameHook([this](std::function<void()> callback) { runAfterFrame(std::move(callback)); });
    controller_->setWelcomeHook([self]() -> QCoro::Task<void> {
        if (auto *home = qobject_cast<OvixHome *>(self.data()))
            co_await showRegisterWelcome(home, home->theme_);
    });
    connect(controller_, &HomeController::rebuilt, this, &OvixHome::showChosenPage);
    connect(controller_, &HomeController::authRoutesDropped, this, &OvixHome::dropAuthRoutes);
    connect(controller_, &HomeController::signOutNotSaved, this, [this] {
        showOvixToast(page_ ? page_ : this, kSignOutNotSavedText, theme_, controller_->timers());
    });
    controller_->start();
}

OvixHome::~OvixHome()
{
    // The page's callbacks reach the controller: the page goes first.
    delete page_;
    page_ = nullptr;
}

void OvixHome::useCoreClient(std::shared_ptr<CoreClient> core) { controller_->useCoreClient(std::move(core)); }

void OvixHome::applyTheme(const OvixTheme &theme)
{
    theme_ = theme;
    setPalette(theme_.qtPalette());
    // Hold pages take their colours when built; the factories' pages follow the window's theme.
    if (key_ && key_->kind == HomePageKind::Held && !holdPageKeepsItsState())
        replacePage(buildPage(*key_));
}

bool OvixHome::holdPageKeepsItsState() const
{
    // An appeal being sent or already accepted must not turn back into an empty form.
    if (auto *ban = dynamic_cast<BanHoldPage *>(page_))
        return ban->controller().submitting() || ban->controller().appealId().has_value();
    return false;
}

OvixHome::PageKey OvixHome::chosenKey() const
{
    PageKey key;
    key.kind = controller_->pageKind();
    switch (key.kind) {
    case HomePageKind::SignedIn:
        key.token = controller_->session() ? controller_->session()->token : QString();
        key.epoch = controller_->sessionEpoch();
        break;
    case HomePageKind::Held:
        key.hold = controller_->hold();
        break;
    case HomePageKind::Booting:
    case HomePageKind::SignIn:
        break;
    }
    return key;
}

void OvixHome::showChosenPage()
{
    const PageKey key = chosenKey();
    if (key_ == key)
        return;
    key_ = key;
    replacePage(buildPage(key));
}

void OvixHome::replacePage(QWidget *page)
{
    if (gate_) {
        if (page_)
            page_->removeEventFilter(this);
        page_ = page;
        page_->installEventFilter(this);
        gate_->setContent(page);
        return;
    }
    QWidget *old = page_;
    page_ = page;
    page_->setParent(this);
    page_->installEventFilter(this);
    layout_->addWidget(page_);
    // A home not on the screen yet shows its page with itself: laid out now, a page replaced
    // before the first frame (the boot canvas of a start with nothing to restore) would cost
    // that frame its layout.
    if (isVisible())
        page_->show();
    if (old) {
        // The old page may be the sender of the call that replaced it (a button's click).
        old->removeEventFilter(this);
        old->hide();
        layout_->removeWidget(old);
        old->deleteLater();
    }
}

QWidget *OvixHome::buildPage(const PageKey &key)
{
    QWidget *face = nullptr;
    if (gate_ && legacyShell())
        face = buildLegacyPage(key);
    else if (gate_)
        face = buildPhonePage(key);
    if (face)
        return face;
    switch (key.kind) {
    case HomePageKind::Booting: return new DskBootCanvas(controller_->ring());
    case HomePageKind::Held: {
        HoldScaffold *page = buildHoldPage(*key.hold);
        // The frameless desktop window lost its caption with the page that drew it.
        dskFitHoldCaptionFor(*page, *window());
        return page;
    }
    case HomePageKind::SignIn:
        if (pages_.signIn)
            return pages_.signIn(controller_->signInArgs());
        break;
    case HomePageKind::SignedIn: {
        QWidget *page = pages_.live ? pages_.live(controller_->liveArgs()) : nullptr;
        if (!page)
            break;
        if (auto *live = dynamic_cast<DskLiveHomePage *>(page)) {
            attachSignedInServices(desktopSignedInFace(live, pages_.openMessageChat, pages_.openFriendRequests,
                                                       pages_.openFriendProfile));
        } else {
            SignedInFace plain;
            plain.page = page;
            plain.desktop = dskDesktopHost();
            plain.cornerBanner = plain.desktop;
            attachSignedInServices(std::move(plain));
        }
        return page;
    }
    }
    auto *empty = new QWidget;
    empty->setObjectName(QStringLiteral("home-empty"));
    return empty;
}

QWidget *OvixHome::buildPhonePage(const PageKey &key)
{
    switch (key.kind) {
    case HomePageKind::Booting: return new BrandSplashPage(theme_.pageBg);
    case HomePageKind::SignedIn: break;
    case HomePageKind::SignIn: {
        auto *page = new LoginPage(theme_, loginPageArgs());
        page->setObjectName(QStringLiteral("loginPage-%1").arg(key.epoch));
        return page;
    }
    case HomePageKind::Held: return nullptr;
    }
    const LiveHomeArgs live = controller_->liveArgs();
    AppServices &services = controller_->services();
    QPointer<HomeController> home(controller_);
    HomeShellArgs args;
    args.inbox.client = live.core;
    args.inbox.account = live.session;
    args.inbox.onUnauthorized = live.onUnauthorized;
    args.inbox.nim = live.nim;
    args.inbox.uploader = live.uploader;
    args.inbox.chat = live.chat;
    args.inbox.reads = live.reads;
    args.inbox.offline = live.offline;
    args.inbox.stickTop = services.stickTop;
    // Chats follow the home's link, show people's pictures and mark read only in front.
    args.inbox.link = controller_;
    args.inbox.faces = &DskFriendFaces::instance();
    args.inbox.foreground = &AppVisibility::instance();
    args.faces = &DskFriendFaces::instance();
    args.inbox.unreadHolds = services.unreadHolds;
    args.inbox.hidden = services.hidden.get();
    args.inbox.staleTeams = services.staleTeams.get();
    args.inbox.teamGateWait = std::chrono::seconds(15);
    args.inbox.sounds = pages_.sounds ? pages_.sounds : &SoundService::instance();
    args.services.timers = &controller_->timers();
    args.services.monotonic = pages_.phoneMonotonic;
    if (services.nimSdk)
        args.services.teamEvents = &liveTeamEvents(*services.nimSdk);
    args.services.cloudDeletes = [home] { return home ? home->cloudDeletes() : nullptr; };
    args.home = controller_;
    args.offlineBannerClosed = controller_->offlineBannerDismissed();
    args.onCloseOfflineBanner = [home] {
        if (home)
            home->dismissOfflineBanner();
    };
    args.teamExitStore = services.teamExits;
    // The notice banner over the faces, the one-time notification question, and the friend
    // notices of the window's own host. The me face comes from its own builder
    // (args.buildMe), the moments from theirs (args.openMoments).
    args.notices = services.notices.get();
    // Pictures and links of operator notices, in the strip, the 公告 list and their details.
    args.noticeBody = dskNoticeBodyServices(live, this);
    args.notifyPermission = defaultNotifyPermission();
    QPointer<QWidget> view(this);
    args.foreground = [view] {
        return QGuiApplication::applicationState() == Qt::ApplicationActive && view && view->window()->isVisible();
    };
    args.openMoments = [moments = momentsPageArgs(live)](QWidget *from) {
        openPhoneMoments(from, moments, MomentsTimelineScope::friends);
    };
    const MePageArgs me = mePageArgs(live);
    args.buildMe = [me](QWidget *parent) { return buildPhoneMePage(me, parent); };
    const InboxPageArgs inbox = args.inbox;
    auto *shell = new HomeShell(std::move(args), theme_);
    shell->setObjectName(QStringLiteral("shell-%1").arg(key.epoch));
    // Taps open people and chats over the shell, the way its own list and profiles do.
    const ChatPageKit kit = inboxChatKit(inbox, theme_);
    attachSignedInServices(
        phoneSignedInFace(shell, chatScreensFinding(kit, inboxChatLinks(kit, &shell->inbox()->state()), shell)));
    return shell;
}

QWidget *OvixHome::buildLegacyPage(const PageKey &key)
{
    switch (key.kind) {
    case HomePageKind::Booting: return new BrandSplashPage(theme_.pageBg);
    case HomePageKind::Held: return nullptr;
    case HomePageKind::SignIn: {
        // The sign-in page in its desktop card, centred in the framed window.
        auto *page = new LoginPage(theme_, loginPageArgs(), true);
        page->setObjectName(QStringLiteral("loginPage-%1").arg(key.epoch));
        return page;
    }
    case HomePageKind::SignedIn: break;
    }
    if (dskShellReview())
        return new WindowsDesktopShell(true, std::nullopt, std::nullopt, theme_);
    const LiveHomeArgs live = controller_->liveArgs();
    AppServices &services = controller_->services();
    WindowsLiveHomeArgs args;
    args.core = live.core;
    args.session = live.session;
    args.logout = live.logout;
    args.onUnauthorized = live.onUnauthorized;
    args.nim = live.nim;
    args.uploader = live.uploader;
    args.reads = live.reads;
    args.stickTop = live.stickTop;
    args.chat = live.chat;
    args.offline = live.offline;
    args.link = controller_;
    args.faces = &DskFriendFaces::instance();
    args.foreground = &AppVisibility::instance();
    args.hidden = services.hidden.get();
    args.plusMenu = [](ChatPageKit kit, FriendScreens screens) {
        return homePlusMenuOpener(homePlusMenuArgsOf(kit, std::move(screens)));
    };
    args.teamExits = &TeamExitLog::instance();
    args.teamExitStore = services.teamExits;
    args.timers = &controller_->timers();
    args.clock = &controller_->clock();
    args.buildMePane = [me = mePageArgs(live)](QWidget *parent) { return buildPhoneMePage(me, parent); };
    auto *page = new WindowsLiveHomePage(std::move(args), theme_);
    attachSignedInServices(legacySignedInFace(page));
    return page;
}

ChatPageKit OvixHome::chatKitOf(const LiveHomeArgs &live)
{
    ChatPageKit kit;
    kit.session = live.session;
    kit.link = controller_;
    kit.nim = live.nim;
    kit.uploader = live.uploader;
    kit.reads = live.reads;
    kit.stickTop = live.stickTop;
    kit.run = live.chat;
    kit.foreground = &AppVisibility::instance();
    kit.faces = &DskFriendFaces::instance();
    kit.timers = &controller_->timers();
    kit.clock = &controller_->clock();
    kit.theme = theme_;
    return kit;
}

void OvixHome::attachSignedInServices(SignedInFace face)
{
    AppServices &services = controller_->services();
    SignedInServiceInputs inputs;
    inputs.live = controller_->liveArgs();
    inputs.notices = services.notices.get();
    inputs.opsNoticeStore = pages_.opsNoticeStore;
    // The optional-update banner lies over every face's signed-in home.
    QPointer<QWidget> self(this);
    inputs.update = [self]() -> UpdateController * { return self ? UpdateScope::maybeOf(self) : nullptr; };
    inputs.openUpdatePage = [self] { return openUpdatePageFrom(self); };
    inputs.notify = pages_.notify;
    inputs.sounds = pages_.sounds;
    inputs.switches = NotifySwitches(nullptr, &controller_->clock());
    inputs.foreground = [home = QPointer<HomeController>(controller_)] { return home && home->foreground(); };
    inputs.names = controller_->names();
    new SignedInServices(std::move(inputs), std::move(face));
}

SignInArgs OvixHome::loginPageArgs()
{
    const SignInPageArgs signIn = controller_->signInArgs();
    SignInArgs args;
    args.core = signIn.core;
    args.loggedIn = signIn.loggedIn;
    args.registered = signIn.registered;
    args.onAccessHold = signIn.onAccessHold;
    args.timers = &controller_->timers();
    return args;
}

MomentsPageArgs OvixHome::momentsPageArgs(const LiveHomeArgs &live)
{
    // Moments: friends' from the social page, the user's own from the me page.
    MomentsPageArgs moments;
    moments.client = live.core;
    moments.account = live.session;
    moments.imConnection = live.nim;
    moments.uploader = live.uploader;
    moments.theme = theme_;
    moments.timers = &controller_->timers();
    const ChatPageKit kit = chatKitOf(live);
    const FriendScreens friendScreens = chatScreensFinding(kit, pushedChatLinks(kit), this);
    moments.openFriends = [friendScreens](QWidget *from) {
        pushFriendPage(friendScreens, from, new FriendsPage(friendScreens), QStringLiteral("friendRequests"));
    };
    return moments;
}

MePageArgs OvixHome::mePageArgs(const LiveHomeArgs &live)
{
    AppServices &services = controller_->services();
    QPointer<HomeController> home(controller_);
    MePageArgs me = phoneMeArgs(live, services, theme_);
    me.openMoments = [moments = momentsPageArgs(live)](QWidget *from) {
        openPhoneMoments(from, moments, MomentsTimelineScope::own);
    };
    me.openSettings = [home, theme = theme_](QWidget *from) {
        if (home)
            pushPhoneSettings(from, phoneSettingsArgs(*home, theme));
    };
    const FeedbackPageArgs feedback{live.core, live.session, services.photoLibrary, live.chat, theme_};
    me.openFeedback = [feedback](QWidget *from) { pushFeedbackPage(from, feedback); };
    return me;
}

HoldScaffold *OvixHome::buildHoldPage(const AccessHold &hold)
{
    QPointer<HomeController> home(controller_);
    auto leaveHold = [home] {
        if (home)
            home->clearHold();
    };
    switch (hold.kind) {
    case AccessHoldKind::Banned:
        return new BanHoldPage(theme_, hold, [home](QString note) -> QCoro::Task<QString> {
            if (!home)
                throw StateError(QStringLiteral("申诉没有提交成功，请稍后再试。"));
            co_return co_await home->appeal(std::move(note));
        });
    case AccessHoldKind::Locked:
        return new LockHoldPage(theme_, hold, leaveHold, controller_->clock(), controller_->timers());
    case AccessHoldKind::Kicked: break;
    }
    return new KickHoldPage(theme_, hold, leaveHold);
}

void OvixHome::runAfterFrame(std::function<void()> callback)
{
    frameCallbacks_.push_back(std::move(callback));
    if (isVisible()) {
        update();
        return;
    }
    // Not on the screen yet. A window shown within this turn of the event loop (the program's
    // first window, whose page was chosen while it was being made) runs the work after its first
    // frame; a view that stays hidden runs it on the next turn.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            update();
        else
            flushFrameCallbacks();
    });
}

void OvixHome::flushFrameCallbacks()
{
    if (frameCallbacks_.empty())
        return;
    // After the frame, not inside its paint.
    for (auto &callback : std::exchange(frameCallbacks_, {}))
        QTimer::singleShot(0, this, std::move(callback));
}

void OvixHome::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    flushFrameCallbacks();
}

bool OvixHome::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == page_ && event->type() == QEvent::Paint)
        flushFrameCallbacks();
    return QWidget::eventFilter(watched, event);
}

void OvixHome::dropAuthRoutes()
{
    PageStack *stack = PageStack::of(this);
    while (stack && stack->canPop())
        stack->pop();
}

} // namespace orvane

#include "moc_ovix_home.cpp"
