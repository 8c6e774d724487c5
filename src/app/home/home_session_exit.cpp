// The three ways out of a session: the user's sign-out, an unauthorised reply and a kick.
// They share their first steps and differ in how much of the account they forget.
#include "app/entry/app_services.h"
#include "app/home/home_controller.h"
#include "app/home/home_detached.h"
#include "ui/prefs/skin_controller.h"
#include "app/session/auth_session_controller.h"
#include "contacts/person_name_book.h"
#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "desktop/ports/dsk_ports.h"
#include "im/session/nim_session.h"
#include "media/host_channel.h"
#include "sensitive/sensitive_runtime.h"

namespace orvane {

QCoro::Task<void> HomeController::closeChildWindows()
{
    // Never fails: a window that will not close must not keep the session open.
    try {
        if (options_.closeChildWindows)
            co_await options_.closeChildWindows();
        else
            co_await dskCloseChatWindowsIfV2();
    } catch (...) {
    }
}

QCoro::Task<void> HomeController::leaveSessionSteps()
{
    QPointer<HomeController> self(this);
    co_await closeChildWindows();
    if (!self)
        co_return;
    stopOfflineRetry();
    sensitive().stop();
    // A video being made ready belongs to the session that picked it.
    media::endDesktopVideoTranscodes();
    // The next account must never see this one's remarks, whether its friend list loads or not.
    (options_.names ? *options_.names : PersonNameBook::instance()).clear();
}

void HomeController::startNimLogout()
{
    // Not awaited: an IM service that hangs must not hold up the sign-out.
    runHomeDetached(nim_->logout(), QStringLiteral("nim logout"));
}

QCoro::Task<void> HomeController::logout()
{
    QPointer<HomeController> self(this);
    const std::optional<QString> ending = markSessionEnding();
    co_await leaveSessionSteps();
    if (!self)
        co_return;
    const std::shared_ptr<NimSession> nim = nim_;
    // A deliberate sign-out also forgets the cached IM token: no offline sign-in follows it.
    // Nothing on the way may keep the user signed in.
    try {
        if (const auto &current = auth_->session())
            co_await nim->logoutAndForgetToken(current->accid);
        else
            co_await nim->logout();
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("sign-out: IM sign-out failed: ") + failureText(failure));
    }
    if (!self)
        co_return;
    const bool removed = co_await auth_->logout();
    if (!self)
        co_return;
    unmarkSessionEnding(ending); // the session is over: its token is no longer current anyway
    if (!auth_->session()) {
        try {
            co_await services_->skin->bindAccount(std::nullopt);
        } catch (const std::exception &failure) {
            debugLog(QStringLiteral("sign-out: skin unbind failed: ") + failureText(failure));
        }
        if (!self)
            co_return;
    }
    rebuild();
    Q_EMIT authRoutesDropped();
    if (!removed)
        Q_EMIT signOutNotSaved();
}

QCoro::Task<bool> HomeController::dropSession(SessionInfo ending, std::function<QCoro::Task<void>()> forget)
{
    QPointer<HomeController> self(this);
    // At once: a kick met inside a reply reaches here before that reply's caller goes on,
    // and that caller must not sign the ending session in to IM again.
    endingTokens_.insert(ending.token);
    co_await leaveSessionSteps();
    if (!self)
        co_return false;
    startNimLogout();
    try {
        QCoro::Task<void> forgetting = forget();
        co_await std::move(forgetting);
    } catch (...) {
        if (self)
            unmarkSessionEnding(ending.token);
        throw;
    }
    if (!self)
        co_return false;
    // A sign-in that came meanwhile keeps its skin and its page.
    if (auth_->session())
        co_return false;
    co_await services_->skin->bindAccount(std::nullopt);
    co_return bool(self) && !auth_->session();
}

QCoro::Task<void> HomeController::onUnauthorized(std::optional<QString> token)
{
    const std::optional<SessionInfo> current = auth_->session();
    if (!current || (token && *token != current->token)) {
        debugLog(QStringLiteral("unauthorised reply of a session that is no longer current dropped"));
        co_return;
    }
    const SessionInfo ending = *current;
    // Into a local first: GCC 12 mishandles temporaries inside a co_await expression.
    QCoro::Task<bool> dropping =
        dropSession(ending, [this, ending] { return auth_->forceLocalLogout(ending); });
    const bool alive = co_await std::move(dropping);
    if (!alive)
        co_return;
    rebuild();
    Q_EMIT authRoutesDropped();
}

QCoro::Task<void> HomeController::onKick(KickNotice notice)
{
    const std::optional<SessionInfo> current = auth_->session();
    if (notice.token && (!current || *notice.token != current->token)) {
        debugLog(QStringLiteral("kick of a session that is no longer current dropped"));
        co_return;
    }
    if (current) {
        const SessionInfo ending = *current;
        QCoro::Task<bool> dropping = dropSession(ending, [this, ending] { return auth_->dropToken(ending); });
        const bool alive = co_await std::move(dropping);
        if (!alive)
            co_return;
    }
    // The hold stays through a sign-out that ends after the kick: that one leaves holds alone.
    hold_ = AccessHold::fromKickNotice(notice);
    rebuild();
    Q_EMIT authRoutesDropped();
}

} // namespace orvane
