/*
 * Signs an account in and out and asks the service about the account's signed-in clients. Each
 * public coroutine first enters ClientCore, which yields a call that either refuses with a result
 * or lets the work go on. login takes an online path or hands over to signInOffline; both send the
 * same login request, then begin the session, set the token and publish the status, in that order.
 * The session, token and status live in ClientCore, so the code rereads them after a suspension
 * instead of trusting what it saw before.
 */
#include "imsdk_client/client_login_service.h"

#include "imsdk_client/client_answer.h"
#include "imsdk_client/client_core.h"
#include "imsdk_client/client_local_db.h"
#include "imsdk_client/client_sync.h"

namespace orvane {

ClientLoginService::ClientLoginService(ClientCore &client) : client_(client) {}

// Sends the login request for both sign-in paths and changes no session state itself, so the
// caller can still drop the answer when it arrives too late.
QCoro::Task<NimResult<NimLoginClient>> ClientLoginService::open(QString accountId, QString token)
{
    Json req{{"appKey", client_.options().appKey.toStdString()}, {"account", accountId.toStdString()}, {"token", token.toStdString()}, {"client", toWire(client_.loginRecord())}};
    const WireAnswer answer = co_await client_.request(
        QStringLiteral("login"), std::move(req));
    co_return nimAnswerOf<NimLoginClient>(answer);
}

QCoro::Task<NimStatus> ClientLoginService::login(QString accountId, QString token, NimLoginOption option)
{
    const ClientCall call = co_await client_.enter(NimOp::Login, ClientGate::Initialized);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    if (accountId.isEmpty())
        co_return NimStatus::failure(nimcode::kParameterInvalid, QStringLiteral("account id is empty"));
    // A missing auth type is accepted as the static token; another value is refused. This check
    // and the one for an empty account come before endSession, so bad arguments leave the current
    // session standing.
    if (option.authType && *option.authType != kNimAuthStaticToken)
        co_return NimStatus::failure(nimcode::kParameterInvalid, QStringLiteral("unsupported auth type"));
    // A new sign-in replaces whatever session this client had.
    if (!client_.account().isEmpty())
        client_.endSession(true);
    client_.setStatus(NimLoginStatus::Logining);

    if (option.offline.value_or(false)) {
        const NimStatus offline = co_await signInOffline(accountId, token);
        if (!offline.ok())
            client_.setStatus(NimLoginStatus::Logout);
        co_return call.finish(offline);
    }

    // Read before the wait and compared after it, because another login or a logout can run while
    // this coroutine is suspended. If the serial was 4 here and is 5 afterwards, the answer
    // belongs to an abandoned attempt and must not begin a session.
    const quint64 serial = client_.sessionSerial();
    const auto opened = co_await open(accountId, token);
    if (client_.sessionSerial() != serial) {
        // Another sign-in or a sign-out overtook this one: it decides the session.
        if (opened.ok())
            client_.requestDetached(QStringLiteral("logout"));
        co_return NimStatus::failure(nimcode::kCancelled, QStringLiteral("sign-in overtaken"));
    }
    if (!opened.ok()) {
        client_.setStatus(NimLoginStatus::Logout);
        // A service out of reach cannot have judged the credentials: say it is unavailable.
        if (opened.code == nimcode::kNotConnected)
            co_return NimStatus::failure(nimcode::kUnavailable, nimcode::unreachableText());
        co_return NimStatus::failure(opened.code, opened.desc.value_or(QString()));
    }
    // The session begins before db() is used, since db() is not told which account is meant. The
    // status comes after the tokens, so whoever reacts to Logined finds them in place.
    client_.beginSession(accountId, opened.data->clientId, true);
    client_.setToken(token);
    // This is the token signInOffline compares with later. It goes through the setter, not the
    // public field, so that the change is saved.
    client_.db().setToken(token);
    client_.setStatus(NimLoginStatus::Logined);
    // Not awaited: the sign-in answers without the outcome of the sync.
    runClientSync(&client_);
    co_return call.finish(nimOk());
}

// Checks the token locally, then still tries to open an online session. A failed attempt does not
// fail the sign-in: the session begins with an empty client id and false as its last argument, and
// no sync is started.
QCoro::Task<NimStatus> ClientLoginService::signInOffline(QString accountId, QString token)
{
    // Signing in from local data is checked against the token of the last online sign-in on
    // this client; without one there is nothing to sign in with.
    const QString held = client_.dbOf(accountId).token;
    // Checked before the comparison, because an empty token passed by the caller would equal an
    // empty held one and sign in with no local data.
    if (held.isEmpty())
        co_return NimStatus::failure(nimcode::kParameterInvalid, QStringLiteral("no local data for an offline sign-in"));
    if (held != token)
        co_return NimStatus::failure(nimcode::kInvalidToken, QStringLiteral("invalid token"));
    // The same guard as in login: the request suspends, so the session may have changed by the
    // time it answers.
    const quint64 serial = client_.sessionSerial();
    const auto opened = co_await open(accountId, token);
    if (client_.sessionSerial() != serial) {
        if (opened.ok())
            client_.requestDetached(QStringLiteral("logout"));
        co_return NimStatus::failure(nimcode::kCancelled, QStringLiteral("sign-in overtaken"));
    }
    client_.beginSession(accountId, opened.ok() ? opened.data->clientId : QString(), opened.ok());
    client_.setToken(token);
    client_.setStatus(NimLoginStatus::Logined);
    if (opened.ok())
        runClientSync(&client_);
    co_return nimOk();
}

QCoro::Task<NimStatus> ClientLoginService::logout()
{
    const ClientCall call = co_await client_.enter(NimOp::Logout, ClientGate::Initialized);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    // Without an account there is no session to end, yet the status is still set to Logout and the
    // call succeeds, so signing out twice is not an error.
    if (!client_.account().isEmpty())
        client_.endSession(true);
    client_.setStatus(NimLoginStatus::Logout);
    co_return call.finish(nimOk());
}

QString ClientLoginService::loginUser() const { return client_.account(); }

NimLoginStatus ClientLoginService::loginStatus() const { return client_.status(); }

QCoro::Task<NimResult<QList<NimLoginClient>>> ClientLoginService::getLoginClients()
{
    // This gate asks for Connected, where login and logout ask only for Initialized: the list
    // comes from the service, not from local data.
    const ClientCall call = co_await client_.enter(NimOp::GetLoginClients, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<QList<NimLoginClient>>();
    co_return call.finish(nimAnswerOf<QList<NimLoginClient>>(co_await client_.request(QStringLiteral("login.clients"))));
}

QCoro::Task<NimResult<NimLoginClient>> ClientLoginService::getCurrentLoginClient()
{
    const ClientCall call = co_await client_.enter(NimOp::GetCurrentLoginClient, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<NimLoginClient>();
    co_return call.finish(nimAnswerOf<NimLoginClient>(co_await client_.request(QStringLiteral("login.current"))));
}

QCoro::Task<NimStatus> ClientLoginService::kickOfflineClient(NimLoginClient client)
{
    const ClientCall call = co_await client_.enter(NimOp::KickOfflineClient, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    // Refused before a request is sent; ending this client's own session is the work of logout.
    if (client.clientId == client_.clientId())
        co_return NimStatus::failure(nimcode::kParameterInvalid, QStringLiteral("a client cannot kick itself"));
    // Describes the client doing the kicking, not the one being kicked: the type and custom type
    // are this device's own, while the target is named only by clientId in the request.
    NimKickedOfflineDetail detail;
    detail.reason = NimKickedOfflineReason::Client;
    detail.clientType = client_.device().type;
    detail.customClientType = client_.options().customClientType;
    Json req{{"clientId", client.clientId.toStdString()}, {"detail", toWire(detail)}};
    const WireAnswer answer = co_await client_.request(
        QStringLiteral("login.kick"), std::move(req));
    co_return call.finish(nimStatusOf(answer));
}

} // namespace orvane

#include "moc_client_login_service.cpp"
