#pragma once

#include "imsdk/nim_login.h"
#include "imsdk/nim_result.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

namespace orvane {

// Sign-in, sign-out and the account's other login clients.
class NimLoginService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~NimLoginService() override;

    // Fails with 102302 for a token the service does not take.
    virtual QCoro::Task<NimStatus> login(QString accountId, QString token, NimLoginOption option) = 0;
    virtual QCoro::Task<NimStatus> logout() = 0;

    // The signed-in account, empty while signed out.
    virtual QString loginUser() const = 0;
    virtual NimLoginStatus loginStatus() const = 0;

    // Every signed-in client of the account, this one included.
    virtual QCoro::Task<NimResult<QList<NimLoginClient>>> getLoginClients() = 0;
    virtual QCoro::Task<NimResult<NimLoginClient>> getCurrentLoginClient() = 0;
    virtual QCoro::Task<NimStatus> kickOfflineClient(NimLoginClient client) = 0;

Q_SIGNALS:
    // This client was signed out by the service or by another client of the account.
    void kickedOffline(const orvane::NimKickedOfflineDetail &detail);
    void loginStatusChanged(orvane::NimLoginStatus status);
};

} // namespace orvane
