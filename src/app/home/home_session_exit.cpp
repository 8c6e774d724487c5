// The three ways out of a session: the user's sign-out, an unauthorised reply and a kick.
// They share their first steps and differ in how much of the account they forget.
#include "app/entry/app_services.h"
#include "app/home/home_controller.h"
#include "app/home/home_detached.h"
#include "app/prefs/skin_controller.h"
#include "app/session/auth_session_controller.h"
#include "contacts/person_name_book.h"
#include "desktop/ports/dsk_ports.h"
#include "im/session/nim_session.h"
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
    if (const auto &current = auth_->session())
        co_await nim->logoutAndForgetToken(current->accid);
    else
        co_await nim->logout();
    if (!self)
        co_return;
    try {
        co_await auth_->logout();
    } catch (...) {
        // The store kept the session: it stays current, and so may sign in to IM again.
        if (self)
            unmarkSessionEnding(ending);
        throw;
    }
    if (!self)
        co_return;
    co_await services_->skin->bindAccount(std::nullopt);
    if (self)
        rebuild();
}

QCoro::Task<bool> HomeController::dropSession(std::function<QCoro::Task<void>()> forget)
{
    QPointer<HomeController> self(this);
    // At once: a kick met inside a reply reaches here before that reply's caller goes on,
    // and that caller must not sign the ending session in to IM again.
    const std::optional<QString> ending = markSessionEnding();
    co_await leaveSessionSteps();
    if (!self)
        co_return false;
    startNimLogout();
    try {
        QCoro::Task<void> forgetting = forget();
        co_await std::move(forgetting);
    } catch (...) {
        if (self)
            unmarkSessionEnding(ending);
        throw;
    }
    if (!self)
        co_return false;
    co_await services_->skin->bindAccount(std::nullopt);
    co_return bool(self);
}

QCoro::Task<void> HomeController::onUnauthorized()
{
    // Into a local first: GCC 12 mishandles temporaries inside a co_await expression.
    QCoro::Task<bool> dropping = dropSession([this] { return auth_->forceLocalLogout(); });
    const bool alive = co_await std::move(dropping);
    if (alive)
        rebuild();
}

QCoro::Task<void> HomeController::onKick(KickNotice notice)
{
    QCoro::Task<bool> dropping = dropSession([this] { return auth_->dropToken(); });
    const bool alive = co_await std::move(dropping);
    if (!alive)
        co_return;
    // The hold stays through a sign-out that ends after the kick: that one leaves holds alone.
    hold_ = AccessHold::fromKickNotice(notice);
    rebuild();
}

} // namespace orvane
