/*
 * Holds the state the client's services share: the session, the options, the link to the service
 * and the local databases. A service call awaits enter, which applies scripted answers and the
 * gates, and then sends its request over the link. Signing in or out goes through beginSession and
 * endSession, which raise a serial so that work suspended across the change can notice it. After a
 * lost link the account and token stay, and reopenSession logs in again with them. Status and
 * local conversation changes go out through the registered streams.
 */
#include "imsdk_client/client_core.h"

#include "core/async/one_shot.h"
#include "core/base/time_source.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk_client/client_local_db.h"
#include "imsdk_client/client_sync.h"
#include "imsdk_client/service_link.h"

namespace orvane {

ClientCore::ClientCore(std::unique_ptr<ServiceLink> link, const Clock &clock, TimerSource &timers,
                       ClientDevice device)
    : link_(std::move(link)), clock_(clock), turns_(timers), device_(std::move(device)), store_(timers)
{
}

// Closing the link ends this client's session on the service.
ClientCore::~ClientCore() = default;

// Integer division drops the part below a millisecond: 1999 microseconds give 1.
qint64 ClientCore::nowMs() const { return clock_.nowMicros() / 1000; }

void ClientCore::setConnection(ServiceConnection *connection) { link_->setPushSink(connection); }

QCoro::Task<WireAnswer> ClientCore::request(QString method, Json params)
{
    try {
        co_return co_await link_->call(std::move(method), std::move(params));
    } catch (const AbandonedError &) {
        // Turns the link's internal abandonment into the exception type SDK callers handle.
        throw NimSdkException(nimcode::kCancelled, QStringLiteral("the client closed"));
    }
}

namespace {
// A free function that gets the link and its arguments by value, so its frame does not refer to
// ClientCore after suspending.
QCoro::Task<void> clientRequestDetached(ServiceLink *link, QString method, Json params)
{
    try {
        co_await link->call(std::move(method), std::move(params));
    } catch (const std::exception &) {
        // Nobody waits for this answer; a link that went away has ended the session anyway.
    }
}
} // namespace

void ClientCore::requestDetached(QString method, Json params)
{
    clientRequestDetached(link_.get(), std::move(method), std::move(params));
}

NimLoginClient ClientCore::loginRecord() const
{
    NimLoginClient info;
    info.type = device_.type;
    info.os = device_.os;
    info.customClientType = options_.customClientType;
    return info;
}

// Logs in again with the kept account and token, and returns kOk or the reason it failed.
QCoro::Task<int> ClientCore::reopenSession()
{
    const QString account = account_;
    // beginSession and endSession both raise serial_, so a difference after the await means this
    // login belongs to a session that is over.
    const quint64 serial = serial_;
    Json req{{"appKey", options_.appKey.toStdString()}, {"account", account.toStdString()}, {"token", token_.toStdString()}, {"client", toWire(loginRecord())}};
    const WireAnswer answer = co_await request(
        QStringLiteral("login"), std::move(req));
    if (serial_ != serial)
        co_return nimcode::kCancelled; // signed out or in again meanwhile
    NimLoginClient opened;
    // An accepted login whose record cannot be decoded counts as kServerError, because its
    // clientId is needed below.
    if (!answer.ok() || !fromWire(answer.data, opened))
        co_return answer.ok() ? nimcode::kServerError : answer.code;
    // The session fields are set before the status signal, so listeners that react to Logined
    // already find the account and connection in place.
    beginSession(account, opened.clientId, true);
    setStatus(NimLoginStatus::Logined);
    runClientSync(this);
    co_return nimcode::kOk;
}

QCoro::Task<ClientCall> ClientCore::enter(NimOp op, ClientGate gate)
{
    // Taken before the first wait, so scripted answers are used up in the order calls arrive,
    // whatever their delays.
    const std::optional<NimScriptedAnswer> scripted = script_.take(op);
    if (scripted && scripted->never)
        co_await turns_.never();
    // Awaited even with no delay, so that results do not arrive inside the caller's own call.
    co_await turns_.after(scripted ? scripted->delay : std::chrono::milliseconds(0));

    ClientCall call;
    // The gates are checked after the wait and so judge the present state: a sign-out during the
    // delay still refuses the call.
    if (gate != ClientGate::None && !initialized_) {
        call.code = nimcode::kNotInitialized;
        call.desc = nimcode::notInitializedText();
        call.thrown = true;
        co_return call;
    }
    if ((gate == ClientGate::SignedIn || gate == ClientGate::Connected) && account_.isEmpty()) {
        call.code = nimcode::kNotLoggedIn;
        call.desc = nimcode::notLoggedInText();
        co_return call;
    }
    // SignedIn calls skip this check and can go on working from local data while offline.
    if (gate == ClientGate::Connected && !connected_) {
        call.code = nimcode::kNotConnected;
        call.desc = QStringLiteral("IM service not reachable");
        co_return call;
    }
    // A script applies only once the gates pass: a scripted 200 while disconnected still yields
    // kNotConnected.
    if (scripted && scripted->code) {
        if (nimSucceeded(*scripted->code)) {
            // A scripted success leaves call.code unset and is kept apart; any other code is
            // recorded as a refusal.
            call.successCode = scripted->code;
        } else {
            call.code = scripted->code;
            call.desc = scripted->desc;
            call.thrown = scripted->thrown;
        }
    }
    co_return call;
}

void ClientCore::markInitialized(const NimInitOptions &options)
{
    initialized_ = true;
    options_ = options;
    store_.configure(options);
}

void ClientCore::beginSession(const QString &account, const QString &clientId, bool connected)
{
    account_ = account;
    clientId_ = clientId;
    connected_ = connected;
    // The team table may date from an earlier session until this one has synced.
    teamsSynced_ = false;
    ++serial_;
}

void ClientCore::endSession(bool closeOnService)
{
    // Decided before connected_ is cleared below; with the link down there is no logout to send.
    if (closeOnService && connected_)
        requestDetached(QStringLiteral("logout"));
    // Flushed while account_ still names the ending session; after the clear, db() looks up an
    // empty account.
    store_.flush();
    account_.clear();
    clientId_.clear();
    token_.clear();
    connected_ = false;
    teamsSynced_ = false;
    ++serial_;
}

// Keeps account_, token_ and serial_, so the user stays signed in and reopenSession can use them.
void ClientCore::markLinkLost()
{
    connected_ = false;
    clientId_.clear();
    setStatus(NimLoginStatus::Logining);
}

void ClientCore::setStatus(NimLoginStatus status)
{
    if (status_ == status)
        return;
    // Stored before emitting, so a listener that sets the same status again returns early instead
    // of looping.
    status_ = status;
    if (streams_.login)
        Q_EMIT streams_.login->loginStatusChanged(status);
}

// Resolved from account_ at each call, so work that spans an await and a possible account change
// should use dbOf with the account it began with.
ClientLocalDb &ClientCore::db() { return dbOf(account_); }

ClientLocalDb &ClientCore::dbOf(const QString &account) { return store_.dbOf(account); }

void ClientCore::publishLocal(const NimConversation &conversation, bool created)
{
    if (!streams_.local)
        return;
    if (created)
        Q_EMIT streams_.local->conversationCreated(conversation);
    else
        Q_EMIT streams_.local->conversationsChanged({conversation});
    // The total comes from the database, not from the argument, so the change must be stored
    // before publishing.
    Q_EMIT streams_.local->totalUnreadCountChanged(db().totalUnread());
}

void ClientCore::publishLocalDeleted(const QStringList &conversationIds)
{
    if (!streams_.local)
        return;
    Q_EMIT streams_.local->conversationsDeleted(conversationIds);
    Q_EMIT streams_.local->totalUnreadCountChanged(db().totalUnread());
}

} // namespace orvane
