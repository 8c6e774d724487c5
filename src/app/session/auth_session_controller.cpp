#include "app/session/auth_session_controller.h"

#include "app/session/session_store.h"
#include "core/debug_log.h"
#include "core/errors.h"

#include <QPointer>

namespace orvane {

AuthSessionController::AuthSessionController(std::shared_ptr<AccountSessionStore> store, ServerSignOut serverSignOut,
                                             QObject *parent)
    : QObject(parent), store_(std::move(store)), serverSignOut_(std::move(serverSignOut))
{
}

void AuthSessionController::setSession(std::optional<SessionInfo> session)
{
    if (session_ == session)
        return;
    session_ = std::move(session);
    Q_EMIT sessionChanged();
}

void AuthSessionController::restore(SessionInfo session)
{
    if (!session_)
        setSession(std::move(session));
}

QCoro::Task<void> AuthSessionController::applyLogin(SessionInfo session)
{
    QPointer<AuthSessionController> self(this);
    co_await store_->save(session);
    if (self)
        self->setSession(std::move(session));
}

QCoro::Task<void> AuthSessionController::logout()
{
    QPointer<AuthSessionController> self(this);
    auto store = store_; // the store outlives this controller's part of the call
    const std::optional<SessionInfo> current = session_;
    if (current) {
        try {
            co_await serverSignOut_(current->token);
        } catch (const std::exception &failure) {
            debugLog(QStringLiteral("server sign-out failed: ") + failureText(failure));
        } catch (...) {
            debugLog(QStringLiteral("server sign-out failed"));
        }
    }
    if (current)
        co_await store->removeAccount(current->accid);
    else
        co_await store->clear();
    if (self)
        self->setSession(std::nullopt);
}

QCoro::Task<void> AuthSessionController::dropToken()
{
    QPointer<AuthSessionController> self(this);
    auto store = store_;
    co_await store->clearToken();
    if (self)
        self->setSession(std::nullopt);
}

QCoro::Task<void> AuthSessionController::forceLocalLogout()
{
    QPointer<AuthSessionController> self(this);
    auto store = store_;
    co_await store->clear();
    if (self)
        self->setSession(std::nullopt);
}

} // namespace orvane
