#pragma once

#include "holds/access_hold.h"
#include "home_api/home_link.h"
#include "home_api/home_pages.h"
#include "core/records/auth_records.h"
#include "core/transport/network_link.h"
#include "im/housekeeping/conv_cloud_delete_entry.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class AuthSessionController;
class BootCanvasWatch;
class ConvCloudDeleteQueue;
class ConvCloudDeleteStore;
class SecurityEventReporter;
class SecurityEventStore;
class UpdateController;
class BootTraceRing;
class Clock;
class PersonNameBook;
class SensitiveRuntime;
class StartupUpdateSource;
class Timer;
class TimerSource;
struct AppServices;

// What the main window shows, by the home's state.
enum class HomePageKind {
    Booting,  // the boot canvas
    SignIn,   // no session, no hold
    SignedIn, // a session, no hold
    Held,     // a ban, lock or kick hold, with or without a session
};

// The services of the home that the entry point does not make (or that tests replace). Every
// member may be left empty: the program's own is used, or the step is left out.
struct HomeOptions
{
    // The update controller; none leaves out the start-up update gate.
    StartupUpdateSource *updates = nullptr;
    // The same controller with everything else of it: checks on activation, the update page a
    // notification asks for and the web poll. None leaves those out.
    UpdateController *updateController = nullptr;
    // Opens the update page in the window; the view supplies it.
    std::function<QCoro::Task<void>()> openUpdatePage;
    // Opens the chat of a tapped message notification; without it such a tap is dropped.
    MessageChatOpener openMessageChat;
    // Open the pages of a tapped friend notice; without them such a tap is dropped.
    FriendRequestsOpener openFriendRequests;
    FriendProfileOpener openFriendProfile;
    // Whether the application is in the foreground; its active state when none.
    std::function<bool()> foreground;
    // The program's own stores (over its secure storage) when none.
    std::shared_ptr<SecurityEventStore> securityEventStore;
    std::shared_ptr<ConvCloudDeleteStore> cloudDeleteStore;
    // The process's sensitive-word runtime when none.
    SensitiveRuntime *sensitive = nullptr;
    // The name book emptied whenever a session ends; the process-wide book when none.
    PersonNameBook *names = nullptr;
    // The program's IM session over the services' SDK when none.
    std::shared_ptr<NimSession> nim;
    // The machine's network interfaces when none.
    LinkNamesProbe linkNames;
    // Closes every child chat window of the engine; the desktop's own rule when none.
    std::function<QCoro::Task<void>()> closeChildWindows;
    // Work the first page does not need, run once after the boot's page is on the screen.
    std::function<void()> afterBootFrame;
};

inline constexpr std::chrono::milliseconds kHomeRefreshLimit{45'000};
inline constexpr std::chrono::milliseconds kHomeNimSignInLimit{45'000};
inline constexpr std::chrono::milliseconds kHomeNimSignOutLimit{15'000};
inline constexpr std::chrono::milliseconds kOfflineRetryPeriod{15'000};
inline constexpr std::chrono::milliseconds kCloudDeleteStepLimit{3'000};
inline constexpr std::chrono::milliseconds kWebUpdatePoll{300'000};
inline constexpr std::chrono::milliseconds kWebUpdateSlowPoll{900'000};

// The state of the main window's home: it restores the saved session, refreshes its token,
// enters the IM service, applies new sign-ins, ends sessions (sign-out, unauthorised reply,
// kick), runs offline mode and recovers the link. It decides which page shows; the view
// follows `rebuilt`. Everything runs on the UI thread; results that arrive after the home is
// gone are dropped.
class HomeController : public HomeLink
{
    Q_OBJECT

public:
    HomeController(std::shared_ptr<CoreClient> core, AppServices &services, BootTraceRing &ring, Clock &clock,
                   TimerSource &timers, HomeOptions options = {}, QObject *parent = nullptr);
    ~HomeController() override;

    // Subscribes to kicks, the roaming sync, the link probe and the application state, arms
    // the boot canvas watch and starts the boot. Once.
    void start();
    // Runs a callback after the next frame of the page; the next event-loop turn by default.
    void setFrameHook(std::function<void(std::function<void()>)> hook);
    // Shows the welcome of a registration; the openings a sign-in starts wait for it.
    void setWelcomeHook(std::function<QCoro::Task<void>()> hook) { welcomeHook_ = std::move(hook); }
    // Releases what the home made and stops listening to the process's objects; the
    // destructor does it when nobody did. Nothing of the home may be used afterwards.
    void dispose();
    bool disposed() const { return disposed_; }

    HomePageKind pageKind() const;
    // The page's name in the boot trace: "canvas", "login", "live", "other".
    QString pageLabel() const;
    bool booting() const { return booting_; }
    bool bootRunning() const { return bootRunning_; }
    bool offline() const override { return offline_; }
    bool offlineBannerDismissed() const { return offlineBannerDismissed_; }
    void dismissOfflineBanner();
    bool offlineRetryArmed() const { return bool(offlineRetry_); }
    const std::optional<AccessHold> &hold() const { return hold_; }
    const std::optional<SessionInfo> &session() const;
    int sessionEpoch() const { return sessionEpoch_; }

    const std::shared_ptr<CoreClient> &coreClient() const override { return core_; }
    // From now on every call goes through this client.
    void useCoreClient(std::shared_ptr<CoreClient> core);

    AuthSessionController &auth() const { return *auth_; }
    const std::shared_ptr<NimSession> &nim() const { return nim_; }
    std::shared_ptr<NimUploader> uploader();
    DataSourceController &sources() const { return *sources_; }
    ChatReadProvider &reads() const { return *reads_; }
    AppServices &services() const { return *services_; }
    // Whether the program is in front, as the home's options judge it.
    bool foreground() const;
    // The account's name book: the options', else the process's.
    PersonNameBook *names() const { return options_.names; }
    BootTraceRing &ring() const { return *ring_; }
    Clock &clock() const { return *clock_; }
    TimerSource &timers() const { return *timers_; }

    // What the pages are built with.
    SignInPageArgs signInArgs();
    LiveHomeArgs liveArgs();

    // A new session from the sign-in window: it becomes current, the account's stores are
    // bound, the signed-in home shows and the IM service is entered.
    QCoro::Task<void> loggedIn(SessionInfo session);
    // The next sign-in came from a registration: the welcome follows its first frame.
    void noteRegistration() { welcomePending_ = true; }
    void onAccessHold(AccessHold hold);
    // Leaves a lock or kick hold; the sign-in window follows (a kick already ended the session).
    void clearHold();
    // Posts the ban appeal; answers its id.
    QCoro::Task<QString> appeal(QString note);

    // The three ways out of a session. A sign-out always ends the session here, even when the
    // store could not forget the account (`signOutNotSaved` then follows). An unauthorised
    // reply and a kick end only the session they came with (`token`; none: the current one):
    // one of a session that is no longer current is dropped.
    QCoro::Task<void> logout();
    QCoro::Task<void> onUnauthorized(std::optional<QString> token = std::nullopt);
    QCoro::Task<void> onKick(KickNotice notice);

    // Refreshes the session token; true when the client is in offline mode afterwards.
    QCoro::Task<bool> refreshQuietly();
    // Refreshes and, when that ended offline mode, signs in to the IM service again.
    QCoro::Task<bool> recoverOfflineSession();
    // Signs the session in to the IM service (from the cached token in offline mode). Never
    // fails; a session that is no longer current is not signed in.
    QCoro::Task<void> enterNim(SessionInfo session, bool offlineMode = false);

    void onLinkEdge(LinkEdge edge);
    QCoro::Task<void> onLinkRecovered();
    // The application's state; a return to the foreground refreshes the session.
    void noteAppState(Qt::ApplicationState state);

    // The queue of failed sign-in attempts for the server, and the conversation deletes still
    // owed to the IM cloud and the server; made on first use.
    const std::shared_ptr<SecurityEventReporter> &securityEvents();
    const std::shared_ptr<ConvCloudDeleteQueue> &cloudDeletes();
    // The queue's look into the IM cloud: none when the cloud no longer has the conversation.
    QCoro::Task<std::optional<CloudConversationSnapshot>> probeCloudConversation(QString nimId);
    // The queue's hide on the product server, with the current session.
    QCoro::Task<void> hideCoreConversation(QString nimId);

    // An update check when its gap has passed (the page changed or the window came back).
    void onActivationPage();
    // Opens the update page an update notification asked for, once the home can show it.
    QCoro::Task<void> openPendingUpdatePage();
    bool updatePageBusy() const { return updatePageBusy_; }
    // Opens the chats of tapped message notifications, one at a time, once the home is ready.
    QCoro::Task<void> consumeMessageNotify();
    void onFriendNotice();
    // The web host's periodic update check.
    void armWebUpdatePoll();
    bool webUpdatePollArmed() const;

Q_SIGNALS:
    // The state changed: the view shows the page chosen now.
    void rebuilt();
    // After the first frame of a sign-in that came from a registration.
    void welcomeDue();
    // A new sign-in, a hold or a session's end: the routes above the home go (the sign-in
    // window's flows, the update page, previews, sheets), so the page chosen now shows.
    void authRoutesDropped();
    // A sign-out ended the session but the saved account could not be forgotten; the store
    // forgets it at its next edit (the next start at the latest).
    void signOutNotSaved();

private:
    struct RefreshFlight;

    QCoro::Task<void> boot();
    QCoro::Task<void> bootRefresh(SessionInfo session);
    static QCoro::Task<void> flyRefresh(QPointer<HomeController> self, std::shared_ptr<RefreshFlight> flight,
                                        QCoro::Task<bool> refresh);
    void noteRefreshOutcome(const RefreshFlight &flight, bool late);
    void giveUpBootCanvas();
    void rebuild();
    void noteBootPage(const QString &label);
    void afterFrame(std::function<void()> callback);
    bool isCurrent(const SessionInfo &session) const;
    std::optional<QString> currentAccid() const;
    SensitiveRuntime &sensitive() const;
    void startSensitive(const SessionInfo &session);

    // Marks the current session as ending, so that no IM sign-in starts for it any more while
    // its way out runs; answers its token.
    std::optional<QString> markSessionEnding();
    void unmarkSessionEnding(const std::optional<QString> &token);
    // The first steps every way out of a session shares.
    QCoro::Task<void> leaveSessionSteps();
    QCoro::Task<void> closeChildWindows();
    void startNimLogout();
    // The steps an unauthorised reply and a kick share: leave the session, sign the IM side out
    // without waiting, run `forget` on the session store, unbind the skin. False when the home
    // went away meanwhile or another session became current; a failed `forget` leaves the
    // session current and fails the call.
    QCoro::Task<bool> dropSession(SessionInfo ending, std::function<QCoro::Task<void>()> forget);
    bool sameSession(const SessionInfo &session) const;

    QCoro::Task<void> enterOffline(SessionInfo session);
    void leaveOffline();
    void ensureOfflineRetry();
    void stopOfflineRetry();
    void armOfflineRetry();
    QCoro::Task<void> onOfflineRetryTick();

    void startServices();
    bool canOpenDeferred() const;
    bool updatePageWanted() const;
    QCoro::Task<void> welcomeThenOpenings();
    void startDeferredOpenings();

    std::shared_ptr<CoreClient> core_;
    AppServices *services_;
    BootTraceRing *ring_;
    Clock *clock_;
    TimerSource *timers_;
    HomeOptions options_;

    AuthSessionController *auth_;
    std::shared_ptr<NimSession> nim_;
    std::shared_ptr<NimUploader> uploader_;
    DataSourceController *sources_;
    ChatReadProvider *reads_;
    std::unique_ptr<BootCanvasWatch> watch_;
    std::unique_ptr<LinkProbe> linkProbe_;
    std::function<void(std::function<void()>)> frameHook_;
    std::function<QCoro::Task<void>()> welcomeHook_;
    std::shared_ptr<SecurityEventReporter> securityEvents_;
    std::shared_ptr<ConvCloudDeleteQueue> cloudDeletes_;
    std::unique_ptr<Timer> webUpdatePoll_;
    QList<QMetaObject::Connection> listening_;     // the update controller and the tap router
    QMetaObject::Connection appState_;
    QList<QMetaObject::Connection> subscriptions_; // kicks and the roaming sync
    std::optional<int> activationHook_;

    bool started_ = false;
    bool booting_ = true;
    bool bootRunning_ = false;
    int gateGeneration_ = 0;
    std::optional<QString> lastPageLabel_;
    bool welcomePending_ = false;
    bool offline_ = false;
    bool offlineBannerDismissed_ = false;
    std::unique_ptr<Timer> offlineRetry_;
    bool offlineRetryBusy_ = false;
    std::optional<AccessHold> hold_;
    QSet<QString> endingTokens_;
    int sessionEpoch_ = 0;
    bool wasActive_ = false;
    bool leftForeground_ = false;
    bool updatePageBusy_ = false;
    bool messageNotifyBusy_ = false;
    bool disposed_ = false;
};

} // namespace orvane
