// The boot that restores the saved session, the IM entry and the application of a new sign-in.
#include "app/entry/app_services.h"
#include "app/home/home_controller.h"
#include "app/home/home_detached.h"
#include "ui/prefs/skin_controller.h"
#include "app/session/auth_session_controller.h"
#include "app/session/session_store.h"
#include "core/base/brand.h"
#include "desktop/boot/boot_canvas_watch.h"
#include "desktop/boot/boot_step.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/boot/startup_update_gate.h"
#include "desktop/host/desktop_host.h"
#include "im/read/data_source_controller.h"
#include "im/session/nim_session.h"
#include "update/startup_update_source.h"

#include <utility>

namespace orvane {

// The boot.

QCoro::Task<void> HomeController::boot()
{
    QPointer<HomeController> self(this);
    bootRunning_ = true;
    BootTraceRing *ring = ring_;
    const std::shared_ptr<AccountSessionStore> store = services_->sessionStore;
    const std::optional<std::optional<SessionInfo>> restored =
        co_await bootWithin(QStringLiteral("restore"), store->load(), kBootStepLimit, ring);
    if (!self)
        co_return;
    if (restored && *restored)
        auth_->restore(**restored);

    const std::optional<QString> accid = currentAccid();
    co_await bootStep(QStringLiteral("skin-bind"), services_->skin->bindAccount(accid), kBootStepLimit, ring);
    if (!self)
        co_return;
    co_await bootStep(QStringLiteral("source-bind"), sources_->bindAccount(accid), kBootStepLimit, ring);
    if (!self)
        co_return;
    const std::optional<SessionInfo> session = auth_->session();

    if (dskUseV2Shell() && booting_ && options_.updates && !session) {
        // Nothing to hold back without a session: the sign-in window shows at once, the check
        // runs after its first frame (below), and a required update found then locks the
        // window as it locks any page.
        ring->trace(QStringLiteral("update-gate"), QStringLiteral("ok"), QStringLiteral("after-frame"));
    } else if (dskUseV2Shell() && booting_ && options_.updates) {
        const int generation = ++gateGeneration_;
        ring->trace(QStringLiteral("update-gate"), QStringLiteral("take"));
        co_await awaitStartupUpdate(options_.updates, timers_);
        if (!self)
            co_return;
        const UpdateUrgency urgency = options_.updates->urgency();
        const bool claims = generation == gateGeneration_ && booting_;
        ring->trace(QStringLiteral("update-gate"), QStringLiteral("ok"),
                    claims ? startupUpdateRouteName(startupUpdateRoute(urgency, session.has_value()))
                           : QStringLiteral("late"));
    }

    watch_->close();
    const bool late = !booting_;
    booting_ = false;
    ring->trace(QStringLiteral("booting"), QStringLiteral("ok"),
                late ? std::optional<QString>(QStringLiteral("late")) : std::nullopt);
    rebuild();
    afterFrame([self] {
        if (!self)
            return;
        self->ring_->trace(QStringLiteral("frame-after-boot"), QStringLiteral("ok"));
        if (const std::function<void()> work = std::exchange(self->options_.afterBootFrame, {}))
            work();
    });

    if (session) {
        startSensitive(*session);
        co_await bootRefresh(*session);
    }
    if (!self)
        co_return;
    bootRunning_ = false;
    // The one silent update check of this run (a no-op when the gate already ran it).
    afterFrame([self] {
        if (!self)
            return;
        if (self->options_.updates)
            runHomeDetached(self->options_.updates->runSilentCheckOnce(), QStringLiteral("update check"));
        self->armWebUpdatePoll();
    });
    startDeferredOpenings();
}

struct HomeController::RefreshFlight
{
    SessionInfo session;
    OneShot done{OneShot::Resume::Inline}; // the boot goes on as it would after co_await
    std::optional<bool> offline;
    std::exception_ptr error;
    bool late = false; // the boot gave up waiting: the outcome is traced when it comes
};

QCoro::Task<void> HomeController::flyRefresh(QPointer<HomeController> self, std::shared_ptr<RefreshFlight> flight,
                                             QCoro::Task<bool> refresh)
{
    try {
        flight->offline = co_await std::move(refresh);
    } catch (...) {
        flight->error = std::current_exception();
    }
    flight->done.settle();
    if (flight->late && self)
        self->noteRefreshOutcome(*flight, true);
}

namespace {
QCoro::Task<void> homeAwaitShot(OneShot shot) { co_await shot.wait(); }
} // namespace

QCoro::Task<void> HomeController::bootRefresh(SessionInfo session)
{
    QPointer<HomeController> self(this);
    ring_->trace(QStringLiteral("refresh"), QStringLiteral("take"));
    auto flight = std::make_shared<RefreshFlight>();
    flight->session = session;
    // The refresh owns its outcome: past the limit it runs on and is traced as late.
    flyRefresh(self, flight, refreshQuietly());
    try {
        co_await withTimeout(homeAwaitShot(flight->done), kHomeRefreshLimit, {}, *timers_);
    } catch (const TimeoutException &) {
        flight->late = true;
        if (self)
            ring_->trace(QStringLiteral("refresh"), QStringLiteral("err"), QStringLiteral("timeout"));
        co_return;
    }
    if (self)
        noteRefreshOutcome(*flight, false);
}

void HomeController::noteRefreshOutcome(const RefreshFlight &flight, bool late)
{
    const QString prefix = late ? QStringLiteral("late-") : QString();
    if (flight.error) {
        ring_->trace(QStringLiteral("refresh"), QStringLiteral("err"), prefix + bootFailureName(flight.error));
        return;
    }
    if (flight.offline.value_or(false)) {
        // Offline mode has already started its own IM sign-in.
        ring_->trace(QStringLiteral("refresh"), QStringLiteral("ok"), prefix + QStringLiteral("offline"));
        return;
    }
    ring_->trace(QStringLiteral("refresh"), QStringLiteral("ok"), prefix + QStringLiteral("online"));
    runHomeDetached(enterNim(flight.session), QStringLiteral("nim"));
}

void HomeController::giveUpBootCanvas()
{
    if (!booting_)
        return;
    ++gateGeneration_;
    booting_ = false;
    rebuild();
}

// The IM entry.

QCoro::Task<void> HomeController::enterNim(SessionInfo session, bool offlineMode)
{
    QPointer<HomeController> self(this);
    BootTraceRing *ring = ring_;
    if (!isCurrent(session)) {
        ring->trace(QStringLiteral("nim"), QStringLiteral("err"), QStringLiteral("stale-session"));
        co_return;
    }
    ring->trace(QStringLiteral("nim"), QStringLiteral("take"));
    const std::optional<int> clientType = nimClientTypeFor(currentPlatformTag());
    const std::shared_ptr<NimSession> nim = nim_;
    try {
        co_await withTimeout(nim->logout(), kHomeNimSignOutLimit, {}, *timers_);
    } catch (const TimeoutException &) {
        if (self)
            ring->trace(QStringLiteral("nim"), QStringLiteral("err"), QStringLiteral("logout-timeout"));
    } catch (...) {
    }
    if (!self)
        co_return;
    // The session may have been replaced or begun to end while the IM sign-out ran.
    if (!isCurrent(session)) {
        ring->trace(QStringLiteral("nim"), QStringLiteral("err"), QStringLiteral("stale-session"));
        co_return;
    }
    try {
        co_await withTimeout(nim->ensureLoggedIn(session.accid, session.token, core_, clientType, offlineMode),
                             kHomeNimSignInLimit, {}, *timers_);
        if (self)
            ring->trace(QStringLiteral("nim"), QStringLiteral("ok"));
    } catch (const TimeoutException &) {
        if (self)
            ring->trace(QStringLiteral("nim"), QStringLiteral("err"), QStringLiteral("timeout"));
    } catch (...) {
        if (self)
            ring->trace(QStringLiteral("nim"), QStringLiteral("err"), bootFailureName(std::current_exception()));
    }
}

// A new sign-in.

QCoro::Task<void> HomeController::loggedIn(SessionInfo session)
{
    QPointer<HomeController> self(this);
    // The registration's welcome belongs to this hand-over alone: one that fails must not
    // leave it for a later, unrelated sign-in.
    const bool welcome = std::exchange(welcomePending_, false);
    stopOfflineRetry();
    endingTokens_.remove(session.token);
    co_await auth_->applyLogin(session);
    if (!self)
        co_return;
    // A later sign-in may have become current while this one bound its stores: the stores
    // stay with the later account.
    if (isCurrent(session))
        co_await services_->skin->bindAccount(session.accid);
    if (!self)
        co_return;
    if (isCurrent(session))
        co_await sources_->bindAccount(session.accid);
    if (!self)
        co_return;

    hold_.reset();
    const bool wasOffline = std::exchange(offline_, false);
    offlineBannerDismissed_ = false;
    ++sessionEpoch_;
    rebuild();
    if (wasOffline)
        Q_EMIT offlineChanged(false);
    if (welcome) {
        afterFrame([self] {
            if (self)
                runHomeDetached(self->welcomeThenOpenings(), QStringLiteral("welcome"));
        });
    } else {
        startDeferredOpenings();
    }
    Q_EMIT authRoutesDropped();

    runHomeDetached(enterNim(session), QStringLiteral("nim"));
    if (isCurrent(session))
        startSensitive(session);
}

} // namespace orvane
