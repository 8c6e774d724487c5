/*
 * Keeps the home's session state and decides from it which page shows: the boot canvas, a hold,
 * the live home or the sign-in. Construction makes the session, IM, source and read objects;
 * start() then connects the listeners, arms the canvas watch and runs the boot detached. State
 * changes that affect the page end in rebuild(), which traces the page label and emits rebuilt.
 * Pages receive argument bundles from signInArgs() and liveArgs(), whose callbacks come back here
 * through a QPointer and do nothing once the controller is gone.
 */
#include "app/home/home_controller.h"

#include "app/entry/app_services.h"
#include "app/home/home_detached.h"
#include "app/session/auth_session_controller.h"
#include "contacts/friend_notice_router.h"
#include "phone/weblogin/web_login_confirm_page.h"
#include "core/api/core_client.h"
#include "desktop/boot/boot_canvas_watch.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/host/desktop_host.h"
#include "im/read/chat_read_provider.h"
#include "im/read/data_source_controller.h"
#include "im/read/nim_read_port.h"
#include "im/read/roaming_sync.h"
#include "im/send/nim_uploader.h"
#include "im/session/nim_kick_listener.h"
#include "im/session/nim_session.h"
#include "imsdk/nim_sdk.h"
#include "notices/message_notify.h"
#include "update/update_controller.h"
#include "sensitive/sensitive_runtime.h"

#include <QGuiApplication>
#include <QTimer>
#include <utility>

namespace orvane {

// The services, ring, clock and timers are kept as plain pointers, so they must outlive the
// controller. Without a session in options.nim, services.nimSdk must be set, because it is
// dereferenced here.
HomeController::HomeController(std::shared_ptr<CoreClient> core, AppServices &services, BootTraceRing &ring,
                               Clock &clock, TimerSource &timers, HomeOptions options, QObject *parent)
    : HomeLink(parent),
      core_(std::move(core)),
      services_(&services),
      ring_(&ring),
      clock_(&clock),
      timers_(&timers),
      options_(std::move(options))
{
    // The server sign-out goes through the newest client, whichever it is when it runs.
    QPointer<HomeController> self(this);
    auth_ = new AuthSessionController(
        services.sessionStore,
        [self](QString token) -> QCoro::Task<void> {
            if (!self)
                co_return;
            // The local copy keeps the client alive across the wait even if useCoreClient()
            // replaces core_ or the controller is destroyed meanwhile. Nothing after the wait
            // touches self.
            const std::shared_ptr<CoreClient> client = self->core_;
            co_await client->logout(token);
        },
        this);
    nim_ = options_.nim ? options_.nim : createNimSession(*services.nimSdk);
    sources_ = new DataSourceController(true, services.dataSources);
    sources_->setParent(this);
    ChatReadProviderOptions readOptions;
    readOptions.clock = clock_;
    readOptions.timers = timers_;
    reads_ = new ChatReadProvider(core_, services.readPort, sources_, readOptions);
    reads_->setParent(this);
    watch_ = std::make_unique<BootCanvasWatch>([this] { giveUpBootCanvas(); }, timers, ring);
}

HomeController::~HomeController()
{
    dispose();
    // The read provider follows the data-source controller: it goes first.
    delete reads_;
    // Left to QObject's own cleanup, children go in the order they were added, which would delete
    // sources_ before its reader. The pointer is cleared because the roaming refresh handler tests
    // it.
    reads_ = nullptr;
}

// Runs once; a second call returns at once, so no listener is connected twice.
void HomeController::start()
{
    if (started_)
        return;
    started_ = true;
    startServices();
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        appState_ = connect(app, &QGuiApplication::applicationStateChanged, this, &HomeController::noteAppState);
        // The signal reports only changes, so the state at connection time has to be read
        // separately.
        wasActive_ = app->applicationState() == Qt::ApplicationActive;
    }
    QPointer<HomeController> self(this);
    if (UpdateController *update = options_.updateController) {
        activationHook_ = update->setActivationHook([self] {
            if (self)
                self->onActivationPage();
        });
        listening_.append(connect(update, &UpdateController::changed, this, [this] {
            runHomeDetached(openPendingUpdatePage(), QStringLiteral("update page"));
        }));
    }
    if (MessageNotifyRouter *router = services_->messageNotify.get()) {
        listening_.append(connect(router, &MessageNotifyRouter::changed, this, [this] {
            runHomeDetached(consumeMessageNotify(), QStringLiteral("message notify"));
        }));
    }
    listening_.append(connect(&FriendNoticeRouter::instance(), &FriendNoticeRouter::changed, this,
                              &HomeController::onFriendNotice));
    if (services_->nimSdk)
        startNimKickListener(*services_->nimSdk);
    subscriptions_.append(connect(&KickHub::instance(), &KickHub::noticed, this, [this](const KickNotice &notice) {
        runHomeDetached(onKick(notice), QStringLiteral("kick"));
    }));
    if (services_->roamSync) {
        subscriptions_.append(connect(services_->roamSync.get(), &RoamSyncSignals::onRefresh, this, [this] {
            if (reads_)
                reads_->noteSync();
        }));
    }
    linkProbe_ = std::make_unique<LinkProbe>(
        options_.linkNames ? options_.linkNames : LinkNamesProbe(probeCurrentLinkNames),
        [self](LinkEdge edge) {
            if (self)
                self->onLinkEdge(edge);
        },
        LinkProbe::kInterval, *timers_);
    linkProbe_->start();
    ring_->trace(QStringLiteral("home-init"), QStringLiteral("ok"));
    // Armed before the boot begins, so that giveUpBootCanvas() can take the canvas down if the
    // boot drags on; boot() closes the watch when it leaves the canvas itself.
    watch_->arm();
    // A notice that came before the connection above has already sent its signal, so it is looked
    // up here and delivered after the first frame. Later ones arrive through the signal.
    const bool friendNoticeWaiting = FriendNoticeRouter::instance().hasNotice();
    afterFrame([self, friendNoticeWaiting] {
        if (!self)
            return;
        self->ring_->trace(QStringLiteral("home-frame"), QStringLiteral("ok"));
        if (friendNoticeWaiting)
            self->onFriendNotice();
    });
    // The canvas first: a boot whose steps all answer at once must not skip it.
    rebuild();
    runHomeDetached(boot(), QStringLiteral("boot"));
}

void HomeController::setFrameHook(std::function<void(std::function<void()>)> hook) { frameHook_ = std::move(hook); }

// Without a hook the zero timer has this object as its context, so a pending callback is dropped
// with the controller. A hook gives no such promise, which is why callbacks passed here should
// check a QPointer themselves.
void HomeController::afterFrame(std::function<void()> callback)
{
    if (frameHook_)
        frameHook_(std::move(callback));
    else
        QTimer::singleShot(0, this, std::move(callback));
}

const std::optional<SessionInfo> &HomeController::session() const { return auth_->session(); }

std::optional<QString> HomeController::currentAccid() const
{
    const auto &current = auth_->session();
    return current ? std::optional<QString>(current->accid) : std::nullopt;
}

// Sessions are told apart by token alone: the same account signed in again with a new token counts
// as another session.
bool HomeController::sameSession(const SessionInfo &session) const
{
    const auto &current = auth_->session();
    return current && current->token == session.token;
}

// Stricter than sameSession(): a session marked as ending is no longer current although auth_
// still holds it. enterNim() relies on this to stop after its IM sign-out.
bool HomeController::isCurrent(const SessionInfo &session) const
{
    const auto &current = auth_->session();
    return current && current->token == session.token && !endingTokens_.contains(session.token);
}

// Returns the marked token so that the caller can pass it to unmarkSessionEnding() later, when
// auth_ may hold another session or none. Null means there was nothing to mark.
std::optional<QString> HomeController::markSessionEnding()
{
    const auto &current = auth_->session();
    if (!current)
        return std::nullopt;
    endingTokens_.insert(current->token);
    return current->token;
}

void HomeController::unmarkSessionEnding(const std::optional<QString> &token)
{
    if (token)
        endingTokens_.remove(*token);
}

// The order is the rule: booting hides a hold, and a hold hides the session. With a session and a
// hold both set after the boot, the result is Held; clearing the hold gives SignedIn.
HomePageKind HomeController::pageKind() const
{
    if (booting_)
        return HomePageKind::Booting;
    if (hold_)
        return HomePageKind::Held;
    return auth_->session() ? HomePageKind::SignedIn : HomePageKind::SignIn;
}

// Outside the V2 shell, sign-in and signed-in share the label "other", so moving between them adds
// no page trace, as noteBootPage() drops a repeated label. In the V2 shell the same move goes from
// "login" to "live" and is traced.
QString HomeController::pageLabel() const
{
    const bool desktopV2 = dskUseV2Shell();
    switch (pageKind()) {
    case HomePageKind::Booting: return desktopV2 ? QStringLiteral("canvas") : QStringLiteral("splash");
    case HomePageKind::SignIn: return desktopV2 ? QStringLiteral("login") : QStringLiteral("other");
    case HomePageKind::SignedIn: return desktopV2 ? QStringLiteral("live") : QStringLiteral("other");
    case HomePageKind::Held: break;
    }
    return QStringLiteral("other");
}

void HomeController::rebuild()
{
    noteBootPage(pageLabel());
    Q_EMIT rebuilt();
}

void HomeController::noteBootPage(const QString &label)
{
    if (lastPageLabel_ == label)
        return;
    lastPageLabel_ = label;
    ring_->trace(QStringLiteral("page"), QStringLiteral("ok"), label);
}

void HomeController::dismissOfflineBanner()
{
    if (offlineBannerDismissed_)
        return;
    offlineBannerDismissed_ = true;
    rebuild();
}

// Null or the present client is ignored. The server sign-out and appeal() read core_ when they run
// and so use the new client; argument bundles already handed out keep the one they copied.
void HomeController::useCoreClient(std::shared_ptr<CoreClient> core)
{
    if (!core || core == core_)
        return;
    core_ = std::move(core);
    Q_EMIT coreClientChanged();
}

// Made on first use and then shared. Without an SDK the result is null, and the next call tries
// again.
std::shared_ptr<NimUploader> HomeController::uploader()
{
    if (!uploader_ && services_->nimSdk)
        uploader_ = createNimUploader(*services_->nimSdk);
    return uploader_;
}

SensitiveRuntime &HomeController::sensitive() const
{
    return options_.sensitive ? *options_.sensitive : SensitiveRuntime::instance();
}

// Detached, so neither the boot nor a sign-in waits for it.
void HomeController::startSensitive(const SessionInfo &session)
{
    runHomeDetached(sensitive().start(session.token, services_->config.apiBase), QStringLiteral("sensitive start"));
}

SignInPageArgs HomeController::signInArgs()
{
    QPointer<HomeController> self(this);
    SignInPageArgs args;
    args.core = core_;
    args.loggedIn = [self](SessionInfo session) -> QCoro::Task<void> {
        if (self)
            co_await self->loggedIn(std::move(session));
    };
    args.registered = [self] {
        if (self)
            self->noteRegistration();
    };
    args.onAccessHold = [self](AccessHold hold) {
        if (self)
            self->onAccessHold(std::move(hold));
    };
    args.sources = sources_;
    args.desktopV2 = dskUseV2Shell();
    return args;
}

LiveHomeArgs HomeController::liveArgs()
{
    QPointer<HomeController> self(this);
    LiveHomeArgs args;
    args.core = core_;
    // Called without a session, this yields an empty one instead of dereferencing nothing.
    args.session = auth_->session().value_or(SessionInfo{});
    // The client and session are copied out of args, which must be filled by now; capturing args
    // by reference would dangle once it is returned.
    args.approveWebLogin = [core = args.core, session = args.session](QWidget *from, QString qrId) {
        return presentWebLoginConfirm(from, core, std::move(qrId), session);
    };
    // The page's calls carry this session's token: their 401 ends this session only.
    args.onUnauthorized = [self, token = args.session.token]() -> QCoro::Task<void> {
        if (self)
            co_await self->onUnauthorized(token);
    };
    args.logout = [self]() -> QCoro::Task<void> {
        if (self)
            co_await self->logout();
    };
    args.nim = nim_;
    args.uploader = uploader();
    args.reads = reads_;
    args.stickTop = services_->stickTop;
    args.chat = services_->chat;
    args.offline = offline_;
    args.home = this;
    args.desktopV2 = dskUseV2Shell();
    return args;
}

// Holds.

void HomeController::onAccessHold(AccessHold hold)
{
    hold_ = std::move(hold);
    rebuild();
    Q_EMIT authRoutesDropped(); // a flow page must not hide the hold
}

void HomeController::clearHold()
{
    if (!hold_)
        return;
    hold_.reset();
    rebuild();
    // Asked for again only after the hold is gone, when pageKind() no longer answers Held.
    runHomeDetached(consumeMessageNotify(), QStringLiteral("message notify"));
}

// The hold's own account goes before the session's: a hold without an accid falls back to the
// signed-in account, and with neither the appeal is sent with an empty accid. No member is used
// after the wait, so no QPointer is needed.
QCoro::Task<QString> HomeController::appeal(QString note)
{
    QString accid;
    if (hold_ && hold_->accid)
        accid = *hold_->accid;
    else if (auth_->session())
        accid = auth_->session()->accid;
    const std::shared_ptr<CoreClient> client = core_;
    co_return co_await client->submitBanAppeal(accid, note);
}

} // namespace orvane

#include "moc_home_controller.cpp"
