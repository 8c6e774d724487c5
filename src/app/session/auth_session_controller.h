#pragma once

#include "core/records/auth_records.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class AccountSessionStore;

// The session the home state works with, kept in step with the session store: a sign-in, a
// sign-out, a token dropped after a kick, a forced local sign-out.
class AuthSessionController : public QObject
{
    Q_OBJECT

public:
    // Posts the sign-out of the session with this token to the product server.
    using ServerSignOut = std::function<QCoro::Task<void>(QString token)>;

    AuthSessionController(std::shared_ptr<AccountSessionStore> store, ServerSignOut serverSignOut,
                          QObject *parent = nullptr);

    const std::optional<SessionInfo> &session() const { return session_; }
    AccountSessionStore &store() const { return *store_; }

    // Makes a session read back from the store current, unless a sign-in that finished
    // meanwhile already made one current. Nothing is written.
    void restore(SessionInfo session);
    // Saves the session, then makes it current; a failed save fails the call and leaves the
    // current session as it was.
    QCoro::Task<void> applyLogin(SessionInfo session);
    // Tells the server (its failure ignored), then forgets the current account, or the active
    // one when nobody is current. The session ends even when the store cannot forget the
    // account: the answer is then false and the store forgets it at its next edit.
    QCoro::Task<bool> logout();
    // After a kick: forgets the session's token and keeps its account listed. The session
    // stops being current only when it still is: a later sign-in stays.
    QCoro::Task<void> dropToken(SessionInfo session);
    // Forgets the session's account without telling the server; a later sign-in stays.
    QCoro::Task<void> forceLocalLogout(SessionInfo session);

Q_SIGNALS:
    void sessionChanged();

private:
    void setSession(std::optional<SessionInfo> session);
    void endIfCurrent(const SessionInfo &session);

    std::shared_ptr<AccountSessionStore> store_;
    ServerSignOut serverSignOut_;
    std::optional<SessionInfo> session_;
};

} // namespace orvane
