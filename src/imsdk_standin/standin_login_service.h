/*
 * Declares the sign-in service of a single simulated client, whose calls are coroutines apart from
 * two plain getters.
 */
#pragma once

#include "imsdk/nim_login_service.h"

namespace orvane {

class StandInClient;

class StandInLoginService : public NimLoginService
{
    Q_OBJECT
public:
    explicit StandInLoginService(StandInClient &client);

    // Arguments come by value because the coroutine may suspend before it uses them, and
    // references could dangle by then.
    QCoro::Task<NimStatus> login(QString accountId, QString token, NimLoginOption option) override;
    QCoro::Task<NimStatus> logout() override;
    QString loginUser() const override;
    NimLoginStatus loginStatus() const override;
    QCoro::Task<NimResult<QList<NimLoginClient>>> getLoginClients() override;
    QCoro::Task<NimResult<NimLoginClient>> getCurrentLoginClient() override;
    QCoro::Task<NimStatus> kickOfflineClient(NimLoginClient client) override;

private:
    NimLoginClient thisClient() const;
    NimStatus signInOffline(const QString &accountId, const QString &token);

    // Not owned: the client has to outlive this service.
    StandInClient &client_;
};

} // namespace orvane
