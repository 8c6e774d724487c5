/*
 * Signs a client in and out of the in-process IM service and answers questions about its sessions.
 * The public coroutines first await client_.enter(), which decides whether the call may go on:
 * login and logout need only an initialized client, the session queries and kicks a connected one.
 * login() then opens a service session, starts the local one, records the token and sets off a
 * sync, while its offline branch goes through signInOffline(). Status, account and client id live
 * in StandInClient and not here, so loginUser() and loginStatus() just read them back.
 */
#include "imsdk_standin/standin_login_service.h"

#include "imsdk_standin/im_service_side.h"
#include "imsdk_standin/service_sessions.h"
#include "imsdk_standin/standin_client.h"
#include "imsdk_standin/standin_local_db.h"
#include "imsdk_standin/standin_sync.h"

namespace orvane {

StandInLoginService::StandInLoginService(StandInClient &client) : client_(client) {}

// Describes this device for sessions().open(). No client id is filled in, because the service
// hands one back when it opens the session.
NimLoginClient StandInLoginService::thisClient() const
{
    NimLoginClient info;
    info.type = client_.device().type;
    info.os = client_.device().os;
    info.customClientType = client_.options().customClientType;
    return info;
}

QCoro::Task<NimStatus> StandInLoginService::login(QString accountId, QString token, NimLoginOption option)
{
    const StandInCall call = co_await client_.enter(NimOp::Login, StandInGate::Initialized);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    if (accountId.isEmpty())
        co_return NimStatus::failure(nimcode::kParameterInvalid, QStringLiteral("account id is empty"));
    // An absent auth type passes as if it were the static token type; only an explicit different
    // value is refused.
    if (option.authType && *option.authType != kNimAuthStaticToken)
        co_return NimStatus::failure(nimcode::kParameterInvalid, QStringLiteral("unsupported auth type"));
    // A new sign-in replaces whatever session this client had.
    if (!client_.account().isEmpty())
        client_.endSession(true);
    // The argument checks come before this point, so a malformed login leaves the present session
    // untouched. From here on the old session is gone, and a failure ends in Logout, not in the
    // former sign-in.
    client_.setStatus(NimLoginStatus::Logining);

    if (option.offline.value_or(false)) {
        const NimStatus offline = signInOffline(accountId, token);
        if (!offline.ok())
            client_.setStatus(NimLoginStatus::Logout);
        co_return call.finish(offline);
    }

    const auto opened = client_.service().sessions().open(client_.options().appKey, accountId, token, thisClient(),
                                                         client_.connection());
    if (!opened.ok()) {
        client_.setStatus(NimLoginStatus::Logout);
        co_return NimStatus::failure(opened.code, opened.desc.value_or(QString()));
    }
    // The session begins before the token is stored and before Logined is announced, so whoever
    // reacts to that status finds the account and client id already set. The stored token is what
    // signInOffline() compares against later.
    client_.beginSession(accountId, opened.data->clientId, true);
    client_.db().token = token;
    client_.setStatus(NimLoginStatus::Logined);
    // The sync task is not awaited, so login() answers without waiting for the pull to end. Its
    // outcome is reported through the conversation stream signals instead.
    runStandInSync(&client_);
    co_return call.finish(nimOk());
}

NimStatus StandInLoginService::signInOffline(const QString &accountId, const QString &token)
{
    // Signing in from local data is checked against the token of the last online sign-in on
    // this client; without one there is nothing to sign in with.
    const StandInLocalDb &db = client_.dbOf(accountId);
    // This test must precede the comparison below, or an empty token from the caller would match
    // an account that never stored one.
    if (db.token.isEmpty())
        return NimStatus::failure(nimcode::kParameterInvalid, QStringLiteral("no local data for an offline sign-in"));
    if (db.token != token)
        return NimStatus::failure(nimcode::kInvalidToken, QStringLiteral("invalid token"));
    // The service is still tried, but its refusal does not fail the sign-in: the local token has
    // already matched.
    const auto opened = client_.service().sessions().open(client_.options().appKey, accountId, token, thisClient(),
                                                         client_.connection());
    // With no service session the client id stays empty and the last argument is false, yet the
    // status still becomes Logined. Calls gated on SignedIn can then work from local data.
    client_.beginSession(accountId, opened.ok() ? opened.data->clientId : QString(), opened.ok());
    client_.setStatus(NimLoginStatus::Logined);
    // A sync needs the service, so it starts only if the session really opened.
    if (opened.ok())
        runStandInSync(&client_);
    return nimOk();
}

QCoro::Task<NimStatus> StandInLoginService::logout()
{
    const StandInCall call = co_await client_.enter(NimOp::Logout, StandInGate::Initialized);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    // Logging out with nobody signed in skips this step and still succeeds, so a repeated logout
    // does no harm.
    if (!client_.account().isEmpty())
        client_.endSession(true);
    client_.setStatus(NimLoginStatus::Logout);
    co_return call.finish(nimOk());
}

QString StandInLoginService::loginUser() const { return client_.account(); }

NimLoginStatus StandInLoginService::loginStatus() const { return client_.status(); }

QCoro::Task<NimResult<QList<NimLoginClient>>> StandInLoginService::getLoginClients()
{
    using Answer = NimResult<QList<NimLoginClient>>;
    const StandInCall call = co_await client_.enter(NimOp::GetLoginClients, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<QList<NimLoginClient>>();
    co_return call.finish(Answer::success(client_.service().sessions().clients(client_.account())));
}

QCoro::Task<NimResult<NimLoginClient>> StandInLoginService::getCurrentLoginClient()
{
    using Answer = NimResult<NimLoginClient>;
    const StandInCall call = co_await client_.enter(NimOp::GetCurrentLoginClient, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<NimLoginClient>();
    // The session is looked up afresh by this client's id, and a session the service does not hold
    // gives kNotFound.
    const ServiceSession *session = client_.service().sessions().find(client_.clientId());
    if (!session)
        co_return Answer::failure(nimcode::kNotFound, QStringLiteral("login client not found"));
    co_return call.finish(Answer::success(session->client));
}

QCoro::Task<NimStatus> StandInLoginService::kickOfflineClient(NimLoginClient client)
{
    const StandInCall call = co_await client_.enter(NimOp::KickOfflineClient, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    // The own id is turned away first, since the lookup below would find this session and accept
    // it as one of the same account.
    if (client.clientId == client_.clientId())
        co_return NimStatus::failure(nimcode::kParameterInvalid, QStringLiteral("a client cannot kick itself"));
    // A session of another account gets the same answer as an unknown id, so a caller can end only
    // sessions of its own account and learns nothing about others.
    const ServiceSession *target = client_.service().sessions().find(client.clientId);
    if (!target || target->accountId != client_.account())
        co_return NimStatus::failure(nimcode::kNotFound, QStringLiteral("login client not found"));
    // The detail describes the client that does the kicking, not the one being kicked; the target
    // is named only by the id passed to kick().
    NimKickedOfflineDetail detail;
    detail.reason = NimKickedOfflineReason::Client;
    detail.clientType = client_.device().type;
    detail.customClientType = client_.options().customClientType;
    client_.service().sessions().kick(client.clientId, detail);
    co_return call.finish(nimOk());
}

} // namespace orvane
