/*
 * Holds the current session in memory and keeps it in step with the session store. Each change
 * goes through setSession, which emits sessionChanged only when the value really differs. The
 * coroutines await the store first and touch the controller afterwards through a QPointer, because
 * it may be destroyed while they wait.
 */
#include "app/session/auth_session_controller.h"

#include "app/session/session_store.h"
#include "core/base/debug_log.h"
#include "core/transport/errors.h"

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

void AuthSessionController::endIfCurrent(const SessionInfo &session)
{
    // Tokens are compared, not account ids: if the same account signed in again with another token
    // while a sign-out was waiting, the newer session stays.
    if (session_ && session_->token == session.token)
        setSession(std::nullopt);
}

QCoro::Task<bool> AuthSessionController::logout()
{
    QPointer<AuthSessionController> self(this);
    auto store = store_; // the store outlives this controller's part of the call
    // A copy, because session_ may change or vanish with the controller during the awaits below.
    // Each later step works on the session that was current when the call began.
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
    bool removed = true;
    try {
        if (current)
            co_await store->removeAccount(current->accid);
        else
            co_await store->clear();
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("sign-out could not forget the account: ") + failureText(failure));
        // Not rethrown: the steps below must still run, and the caller learns of the failure from
        // the answer.
        removed = false;
    }
    if (!removed && current) {
        // The user asked to leave: the session ends here whatever the store does.
        try {
            co_await store->removeLater(current->accid);
        } catch (const std::exception &failure) {
            debugLog(QStringLiteral("sign-out could not note the account for removal: ") + failureText(failure));
        }
    }
    // Runs after the store work whether that succeeded or not. With nobody current at the start
    // there is no session to end, and one that appeared meanwhile is left alone.
    if (self && current)
        self->endIfCurrent(*current);
    co_return removed;
}

QCoro::Task<void> AuthSessionController::dropToken(SessionInfo session)
{
    QPointer<AuthSessionController> self(this);
    auto store = store_;
    co_await store->clearToken(session.accid);
    if (self)
        self->endIfCurrent(session);
}

QCoro::Task<void> AuthSessionController::forceLocalLogout(SessionInfo session)
{
    QPointer<AuthSessionController> self(this);
    auto store = store_;
    co_await store->removeAccount(session.accid);
    if (self)
        self->endIfCurrent(session);
}

} // namespace orvane

#include "moc_auth_session_controller.cpp"
