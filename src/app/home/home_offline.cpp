// The quiet token refresh, offline mode with its retry, the network link's edges and the
// return to the foreground.
#include "holds/auth_failure.h"
#include "app/home/home_controller.h"
#include "app/home/home_detached.h"
#include "app/session/auth_session_controller.h"
#include "core/transport/connectivity_recovery.h"
#include "core/api/core_client.h"
#include "core/transport/core_exception.h"
#include "core/base/debug_log.h"
#include "core/transport/kick_hub.h"
#include "desktop/boot/boot_step.h"
#include "im/housekeeping/conv_cloud_delete_queue.h"
#include "im/session/nim_session.h"
#include "sensitive/security_event_reporter.h"

namespace orvane {
namespace {

bool homeSessionReplaced(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &error) {
        return isSessionReplaced(error.code());
    } catch (...) {
        return false;
    }
}

} // namespace

QCoro::Task<bool> HomeController::refreshQuietly()
{
    QPointer<HomeController> self(this);
    const std::optional<SessionInfo> session = auth_->session();
    if (!session || session->token.isEmpty()) {
        stopOfflineRetry();
        co_return false;
    }
    const std::shared_ptr<CoreClient> client = core_;
    std::exception_ptr failure;
    try {
        co_await client->refresh(session->token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    // The answer of a session that ended meanwhile says nothing about the one current now.
    if (!sameSession(*session)) {
        debugLog(QStringLiteral("refresh answer of a session that is no longer current dropped"));
        co_return offline_;
    }
    if (!failure) {
        leaveOffline();
        stopOfflineRetry();
        co_return false;
    }
    switch (decideBootRefresh(failure, homeSessionReplaced(failure))) {
    case BootDecision::unauthorized:
        co_await onUnauthorized(session->token);
        co_return false;
    case BootDecision::offline:
        co_await enterOffline(*session);
        co_return true;
    case BootDecision::ignore: // the kick that replaced the session arrives on its own
    case BootDecision::stay:
        break;
    }
    if (!self)
        co_return false;
    if (!offline_)
        stopOfflineRetry();
    co_return offline_;
}

QCoro::Task<void> HomeController::enterOffline(SessionInfo session)
{
    offlineBannerDismissed_ = false;
    const bool changed = !std::exchange(offline_, true);
    rebuild();
    if (changed)
        Q_EMIT offlineChanged(true);
    ensureOfflineRetry();
    // An IM sign-in from the cached IM token, so that the local history stays readable. A
    // retry that fails again finds it made: signing out and in every 15 s would only drop
    // the IM session the offline home reads from.
    const bool signedIn = !changed && nim_->offlineMode() && nim_->signedInAccount() == session.accid;
    if (!signedIn)
        runHomeDetached(enterNim(std::move(session), true), QStringLiteral("nim"));
    co_return;
}

void HomeController::leaveOffline()
{
    if (!offline_)
        return;
    offline_ = false;
    offlineBannerDismissed_ = false;
    rebuild();
    Q_EMIT offlineChanged(false);
}

void HomeController::ensureOfflineRetry()
{
    if (offlineRetry_)
        return;
    QPointer<HomeController> self(this);
    offlineRetry_ = timers_->createTimer([self] {
        if (!self)
            return;
        self->armOfflineRetry(); // periodic: the next tick is due whatever this one does
        runHomeDetached(self->onOfflineRetryTick(), QStringLiteral("offline retry"));
    });
    armOfflineRetry();
}

void HomeController::armOfflineRetry()
{
    if (offlineRetry_)
        offlineRetry_->start(kOfflineRetryPeriod);
}

void HomeController::stopOfflineRetry() { offlineRetry_.reset(); }

QCoro::Task<void> HomeController::onOfflineRetryTick()
{
    if (!offline_ || offlineRetryBusy_)
        co_return;
    QPointer<HomeController> self(this);
    offlineRetryBusy_ = true;
    try {
        const bool stillOffline = co_await recoverOfflineSession();
        if (stillOffline)
            debugLog(QStringLiteral("offline foreground retry still failing"));
    } catch (...) {
    }
    if (self)
        offlineRetryBusy_ = false;
}

QCoro::Task<bool> HomeController::recoverOfflineSession()
{
    QPointer<HomeController> self(this);
    const bool wasOffline = offline_;
    const bool offline = co_await refreshQuietly();
    if (self && !offline && wasOffline) {
        if (const auto &current = auth_->session())
            runHomeDetached(enterNim(*current), QStringLiteral("nim"));
    }
    co_return offline;
}

void HomeController::onLinkEdge(LinkEdge edge)
{
    switch (edge) {
    case LinkEdge::Lost:
        // Sends wait for the link; offline mode is only entered by a refresh that failed.
        networkLink().holdSend();
        break;
    case LinkEdge::Recovered:
        runHomeDetached(onLinkRecovered(), QStringLiteral("link recovery"));
        break;
    case LinkEdge::None:
        break;
    }
}

QCoro::Task<void> HomeController::onLinkRecovered()
{
    QPointer<HomeController> self(this);
    const std::optional<SessionInfo> session = auth_->session();
    ConnectivityRecoverySteps steps;
    steps.wasOffline = offline_;
    steps.resetTransport = [self] {
        if (self)
            self->core_->resetTransport();
    };
    steps.exitOffline = [self] {
        if (!self)
            return;
        self->stopOfflineRetry();
        self->leaveOffline();
    };
    steps.reconnect = [self, session]() -> QCoro::Task<void> {
        if (self && session)
            co_await self->enterNim(*session);
    };
    try {
        co_await runConnectivityRecovery(std::move(steps));
    } catch (...) {
        debugLog(QStringLiteral("link recovery reconnect failed ") + bootFailureName(std::current_exception()));
    }
}

void HomeController::noteAppState(Qt::ApplicationState state)
{
    // The first activation of the window is its start, not a return to the foreground.
    if (state != Qt::ApplicationActive) {
        if (wasActive_)
            leftForeground_ = true;
        return;
    }
    wasActive_ = true;
    if (!std::exchange(leftForeground_, false))
        return;
    if (disposed_)
        return;
    // The queues waited out their back-off while the window was away: try them now.
    runHomeDetached(securityEvents()->flush(true), QStringLiteral("security events"));
    if (!offline_ && !networkLink().sendHeld())
        runHomeDetached(cloudDeletes()->flush(true), QStringLiteral("cloud deletes"));
    // Every return refreshes the session token and ends offline mode when the server answers.
    QPointer<HomeController> self(this);
    runHomeDetached(
        [](QPointer<HomeController> home) -> QCoro::Task<void> {
            if (home)
                co_await home->recoverOfflineSession();
        }(self),
        QStringLiteral("resume"));
    onActivationPage();
}

} // namespace orvane
