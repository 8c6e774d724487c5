#include "im/session/nim_session_io.h"

#include "core/async/deadline.h"
#include "core/async/one_shot.h"
#include "core/base/brand.h"
#include "core/api/core_client.h"
#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "im/session/login_clients.h"
#include "im/session/nim_conversation_ids.h"
#include "im/session/nim_db_key.h"
#include "im/session/nim_kick_listener.h"
#include "im/session/nim_result_error.h"
#include "im/session/nim_session_login.h"
#include "im/session/nim_token_store.h"
#include "im/stores/notify_runtime_books.h"
#include "imsdk/nim_codes.h"
#include "imsdk/nim_failure.h"
#include "imsdk/nim_init_options.h"
#include "imsdk/nim_login_service.h"
#include "imsdk/nim_sdk.h"

#include <QPointer>

namespace orvane {

namespace {

const QString kSessionOfflineNoTokenText = QStringLiteral("无本地云信凭据，无法离线登录");
const QString kSessionMissingAppKeyText = QStringLiteral("品牌配置缺 nimAppKey（BRAND_CONFIG）");

QString sessionResultText(const QString &operation, const NimStatus &result)
{
    return QStringLiteral("NIM ") + operation + QStringLiteral(" 失败 code=") + QString::number(result.code)
           + QLatin1Char(' ') + result.desc.value_or(QString());
}

} // namespace

struct IoNimSession::Turn
{
    TurnKind kind = TurnKind::SignIn;
    SignInRequest request; // the sign-in's arguments; request.accid also names a forgetting sign-out
    OneShot done{OneShot::Resume::Inline}; // the next turn goes on as this one's continuation
};

// What a bounded SDK call leaves behind, shared by the step that waits for it and by the call,
// which goes on when the step gives up: either may finish first. It holds no session.
struct IoNimSession::SdkCall
{
    std::weak_ptr<IoNimSession> session;
    bool answered = false;
    bool abandoned = false;
};

NimSession::~NimSession() = default;

IoNimSession::IoNimSession(NimSessionDeps deps)
    : deps_(std::move(deps)), sdkLife_(deps_.sdk->lifetime()),
      conversationIds_(std::make_unique<SdkNimConversationIdSource>(*deps_.sdk))
{
}

NimSdk &IoNimSession::liveSdk() const
{
    if (sdkGone())
        throw NimSdkException(nimcode::kCancelled, QStringLiteral("the client closed"));
    return *deps_.sdk;
}

IoNimSession::~IoNimSession() = default;

// ---- the turns: one call at a time, in order ----

std::shared_ptr<IoNimSession::Turn> IoNimSession::schedule(std::shared_ptr<Turn> turn)
{
    std::shared_ptr<Turn> previous = std::exchange(last_, turn);
    runTurn(shared_from_this(), turn, std::move(previous));
    return turn;
}

QCoro::Task<void> IoNimSession::runTurn(std::shared_ptr<IoNimSession> self, std::shared_ptr<Turn> turn,
                                        std::shared_ptr<Turn> previous)
{
    if (previous && !previous->done.settled())
        co_await previous->done.wait();
    previous.reset();
    std::exception_ptr failure;
    try {
        switch (turn->kind) {
        case TurnKind::SignIn: co_await self->signIn(turn->request); break;
        case TurnKind::SignOut: co_await self->signOut(); break;
        case TurnKind::SignOutForget: {
            const std::optional<QString> signedIn = self->account_;
            co_await self->signOut();
            co_await self->forgetTokens(turn->request.accid, signedIn);
            break;
        }
        case TurnKind::Recheck: co_await self->recheck(); break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self->last_ == turn)
        self->last_.reset();
    turn->done.settle(failure);
}

QCoro::Task<void> IoNimSession::awaitTurn(std::shared_ptr<Turn> turn)
{
    co_await turn->done;
}

QCoro::Task<void> IoNimSession::ensureLoggedIn(QString accid, QString sessionToken, std::shared_ptr<CoreClient> coreClient,
                                               std::optional<int> customClientType, bool offlineMode)
{
    // Joins the sign-in still waiting or running for the same account and mode; once that
    // is done the next call finds the account signed in and returns at once.
    if (last_ && last_->kind == TurnKind::SignIn && !last_->done.settled() && last_->request.accid == accid
        && last_->request.offline == offlineMode)
        return awaitTurn(last_);
    auto turn = std::make_shared<Turn>();
    turn->kind = TurnKind::SignIn;
    turn->request = SignInRequest{std::move(accid), std::move(sessionToken), std::move(coreClient), customClientType,
                                  offlineMode};
    return awaitTurn(schedule(std::move(turn)));
}

QCoro::Task<void> IoNimSession::logout()
{
    auto turn = std::make_shared<Turn>();
    turn->kind = TurnKind::SignOut;
    return awaitTurn(schedule(std::move(turn)));
}

QCoro::Task<void> IoNimSession::logoutAndForgetToken(QString accid)
{
    auto turn = std::make_shared<Turn>();
    turn->kind = TurnKind::SignOutForget;
    turn->request.accid = std::move(accid);
    return awaitTurn(schedule(std::move(turn)));
}

// ---- sign-in ----

QCoro::Task<void> IoNimSession::signIn(SignInRequest request)
{
    if (initialised_ && account_ == request.accid && offline_ == request.offline) {
        debugLog(QStringLiteral("云信已登录 accid=") + request.accid);
        co_return;
    }
    try {
        if (initialised_ && account_ && *account_ != request.accid)
            co_await signOut();

        // Two statements rather than one conditional: GCC 12 miscompiles co_await inside ?:.
        NimLoginCredential first;
        if (request.offline)
            first = co_await offlineCredential(request.accid);
        else
            first = co_await onlineCredential(request, false);
        const QString appKey = deps_.appKey ? deps_.appKey() : QString();
        if (appKey.trimmed().isEmpty())
            throw StateError(kSessionMissingAppKeyText);
        if (!initialised_)
            co_await initialiseSdk(appKey, request.customClientType);

        std::shared_ptr<IoNimSession> self = shared_from_this();
        NimCredentialSupplier credentials = [self, request, first](bool refresh) -> QCoro::Task<NimLoginCredential> {
            if (!refresh)
                return [](NimLoginCredential credential) -> QCoro::Task<NimLoginCredential> {
                    co_return credential;
                }(first);
            debugLog(QStringLiteral("云信登录凭证已失效，正在刷新后重试"));
            return self->onlineCredential(request, true);
        };
        const bool offline = request.offline;
        NimLoginAction login = [self, offline](NimLoginCredential credential) {
            return self->sdkLogin(std::move(credential), offline);
        };
        const NimLoginCredential signedIn =
            co_await loginWithInvalidTokenHeal(std::move(credentials), std::move(login), !request.offline);

        account_ = signedIn.accid;
        offline_ = request.offline;
        debugLog((request.offline ? QStringLiteral("已离线登录云信 accid=") : QStringLiteral("已登录云信 accid="))
                 + signedIn.accid);
        if (!request.offline)
            kickSameSeriesClients(QPointer<NimLoginService>(&liveSdk().loginService()), request.customClientType);
    } catch (const std::exception &failure) {
        // A refused sign-in may have ended the SDK's previous session: never claim an
        // account the SDK no longer has, or the next call would return without signing in.
        if (account_ && (sdkGone() || liveSdk().loginService().loginUser() != *account_)) {
            account_.reset();
            offline_ = false;
        }
        debugLog(QStringLiteral("云信登录失败 ") + failureText(failure));
        throw;
    }
}

QCoro::Task<NimLoginCredential> IoNimSession::offlineCredential(QString accid)
{
    std::shared_ptr<NimTokenCache> tokens = deps_.tokens;
    const std::optional<QString> cached = co_await tokens->load(accid);
    if (!cached || cached->isEmpty())
        throw StateError(kSessionOfflineNoTokenText);
    co_return NimLoginCredential{accid, *cached};
}

QCoro::Task<NimLoginCredential> IoNimSession::onlineCredential(SignInRequest request, bool refresh)
{
    if (!request.coreClient)
        throw StateError(QStringLiteral("云信登录缺少产品服务连接"));
    const NimLoginCredential credential = co_await request.coreClient->fetchNimToken(request.sessionToken, refresh);
    // Known before the SDK has answered: a sign-out must find this token even when the
    // sign-in never ends.
    if (!credential.accid.trimmed().isEmpty())
        imAccountOf_.insert(request.accid, credential.accid);
    // The cache only serves a later offline sign-in: failing to write it must not cost
    // this sign-in the token it already has.
    try {
        if (!credential.accid.trimmed().isEmpty())
            co_await deps_.tokens->save(credential.accid, credential.token);
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("云信凭据缓存写入失败，本次登录照常继续: ") + failureText(failure));
    }
    co_return credential;
}

QCoro::Task<void> IoNimSession::initialiseSdk(QString appKey, std::optional<int> customClientType)
{
    NimDatabaseKey &keys = deps_.databaseKey ? *deps_.databaseKey : nimDatabaseKeys();
    const std::optional<QString> key = co_await keys.keyOrNull();
    const bool encrypted = key && !key->isEmpty();

    NimInitOptions options;
    options.appKey = appKey;
    options.sdkRootDir = deps_.dbRoot ? deps_.dbRoot(encrypted) : nimDbRoot(encrypted);
    options.customClientType = customClientType;
    if (encrypted) {
        NimDatabaseOptions database;
        database.encryptionKey = *key;
        options.database = database;
    } else {
        // Without a key the history of this run stays in memory: never in the clear on disk.
        options.keepDatabaseInMemory = true;
    }
    NimSdk &sdk = liveSdk();
    const NimStatus result = co_await boundedSdkCall(sdk.initialize(options), kNimSignInCallLimit,
                                                     QStringLiteral("NIM initialize 超时"));
    if (!result.ok())
        throw NimResultError(result.code, result.desc.value_or(QString()),
                             sessionResultText(QStringLiteral("initialize"), result));
    initialised_ = true;
    debugLog(QStringLiteral("云信 SDK 已初始化（native）"));
    try {
        startNimKickListener(liveSdk());
    } catch (...) {
    }
}

QCoro::Task<void> IoNimSession::sdkLogin(NimLoginCredential credential, bool offline)
{
    NimSdk *sdk = &liveSdk();
    const NimStatus result =
        co_await boundedSdkCall(sdk->loginService().login(credential.accid, credential.token, nimLoginOption(offline)),
                                kNimSignInCallLimit, QStringLiteral("NIM login 超时"));
    if (!result.ok())
        throw NimResultError(result.code, result.desc.value_or(QString()),
                             sessionResultText(QStringLiteral("login"), result));
}

// ---- bounded SDK calls ----

TimerSource &IoNimSession::timers() const { return deps_.timers ? *deps_.timers : systemTimers(); }

QCoro::Task<NimStatus> IoNimSession::boundedSdkCall(QCoro::Task<NimStatus> call, std::chrono::milliseconds limit,
                                                    QString what)
{
    auto state = std::make_shared<SdkCall>();
    state->session = weak_from_this();
    try {
        co_return co_await withTimeout(watchSdkCall(state, std::move(call)), limit, what, timers());
    } catch (const TimeoutException &) {
        state->abandoned = true;
        // The answer may have come between the time-out and this step's turn to run.
        if (state->answered)
            sdkAnsweredLate(state->session);
        throw;
    }
}

QCoro::Task<NimStatus> IoNimSession::watchSdkCall(std::shared_ptr<SdkCall> state, QCoro::Task<NimStatus> call)
{
    NimStatus result;
    std::exception_ptr failure;
    try {
        result = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    state->answered = true;
    if (state->abandoned)
        sdkAnsweredLate(state->session);
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

void IoNimSession::sdkAnsweredLate(const std::weak_ptr<IoNimSession> &session)
{
    // A login or logout that answers after its step gave up may have signed the SDK in or out
    // behind the session's back; check once every call taken so far is done.
    if (const std::shared_ptr<IoNimSession> self = session.lock()) {
        auto turn = std::make_shared<Turn>();
        turn->kind = TurnKind::Recheck;
        self->schedule(std::move(turn));
    }
}

QCoro::Task<void> IoNimSession::recheck()
{
    if (sdkGone())
        co_return; // nothing left to disagree with
    const QString sdkAccount = liveSdk().loginService().loginUser();
    if (account_ ? sdkAccount == *account_ : sdkAccount.isEmpty())
        co_return;
    // Whatever the SDK holds now is not what the session last asked for: end it, so that the
    // next sign-in starts clean and a sign-out or kick stays in force.
    debugLog(QStringLiteral("云信登录状态与会话不一致，重新登出 accid=") + sdkAccount);
    co_await signOut();
}

// ---- sign-out ----

QCoro::Task<void> IoNimSession::signOut()
{
    if (!initialised_ && !account_)
        co_return;
    try {
        NimSdk &sdk = liveSdk();
        const NimStatus result = co_await boundedSdkCall(sdk.loginService().logout(), kNimSignOutCallLimit,
                                                         QStringLiteral("NIM logout 超时"));
        if (!result.ok())
            debugLog(QStringLiteral("NIM logout: code=") + QString::number(result.code) + QLatin1Char(' ')
                     + result.desc.value_or(QString()));
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("NIM logout: ") + failureText(failure));
    }
    account_.reset();
    offline_ = false;
    conversationIds_->clear();
    resetNotifyRuntimeCache();
}

QCoro::Task<void> IoNimSession::forgetTokens(QString accid, std::optional<QString> signedOut)
{
    QStringList accounts{accid};
    // An offline sign-in never asked the server, so the account it signed out is the only
    // word on which IM account this was.
    for (const QString &account : {imAccountOf_.take(accid), signedOut.value_or(QString())}) {
        if (!account.isEmpty() && !accounts.contains(account))
            accounts.append(account);
    }
    std::shared_ptr<NimTokenCache> tokens = deps_.tokens;
    for (const QString &account : accounts) {
        if (account.trimmed().isEmpty())
            continue;
        try {
            co_await tokens->remove(account);
        } catch (const std::exception &failure) {
            debugLog(QStringLiteral("云信凭据缓存删除失败: ") + failureText(failure));
        }
    }
}

// ---- construction ----

std::shared_ptr<NimSession> createNimSession(NimSessionDeps deps)
{
    if (!deps.tokens)
        deps.tokens = createNimTokenCache();
    if (!deps.appKey)
        deps.appKey = [] { return PocConfig::fromEnvironment().nimAppKey; };
    return std::make_shared<IoNimSession>(std::move(deps));
}

std::shared_ptr<NimSession> createNimSession(NimSdk &sdk)
{
    NimSessionDeps deps;
    deps.sdk = &sdk;
    return createNimSession(std::move(deps));
}

} // namespace orvane
