/*
 * Declares the client side of the login interface, which keeps no session state of its own and
 * works on the ClientCore it is given.
 */
#pragma once

#include "imsdk/nim_login_service.h"

namespace orvane {

class ClientCore;

class ClientLoginService : public NimLoginService
{
    Q_OBJECT
public:
    explicit ClientLoginService(ClientCore &client);

    // Arguments are taken by value because a coroutine outlives the caller's expression: a
    // reference could dangle after the first suspension.
    QCoro::Task<NimStatus> login(QString accountId, QString token, NimLoginOption option) override;
    QCoro::Task<NimStatus> logout() override;
    QString loginUser() const override;
    NimLoginStatus loginStatus() const override;
    QCoro::Task<NimResult<QList<NimLoginClient>>> getLoginClients() override;
    QCoro::Task<NimResult<NimLoginClient>> getCurrentLoginClient() override;
    QCoro::Task<NimStatus> kickOfflineClient(NimLoginClient client) override;

private:
    QCoro::Task<NimResult<NimLoginClient>> open(QString accountId, QString token);
    QCoro::Task<NimStatus> signInOffline(QString accountId, QString token);

    // Held by reference, so the core must outlive this service and its suspended coroutines.
    ClientCore &client_;
};

} // namespace orvane
