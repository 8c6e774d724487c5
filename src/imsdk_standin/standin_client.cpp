/*
 * Holds the state that the services of one client share and decides whether each call may run. A
 * service first awaits enter(), which waits for the call's turn and returns a refusal or leave to
 * proceed. A session lasts from beginSession() to endSession(), and both raise the serial so that
 * work left over from an earlier session can be recognised. Local databases are kept per account
 * and outlive the session. The publish methods signal changes already made in the current
 * account's database.
 */
#include "imsdk_standin/standin_client.h"

#include "imsdk_standin/im_service_side.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk_standin/service_limits.h"
#include "imsdk_standin/service_sessions.h"
#include "imsdk_standin/standin_local_db.h"

namespace orvane {

StandInClient::StandInClient(std::shared_ptr<ImServiceSide> service, TimerSource &timers, StandInDevice device)
    : service_(std::move(service)), turns_(timers), device_(std::move(device))
{
}

StandInClient::~StandInClient()
{
    // An empty client id means no session is open, so there is nothing to close.
    if (!clientId_.isEmpty())
        service_->sessions().close(clientId_);
}

qint64 StandInClient::nowMs() const { return service_->nowMs(); }

QCoro::Task<StandInCall> StandInClient::enter(NimOp op, StandInGate gate)
{
    // The scripted answer is taken before the first wait, so overlapping calls of one operation
    // claim answers in call order, whatever their delays.
    const std::optional<NimScriptedAnswer> scripted = script_.take(op);
    if (scripted && scripted->never)
        co_await turns_.never();
    // The checks below come after this wait, so they see a sign-out or lost connection that
    // happened during the delay.
    co_await turns_.after(scripted ? scripted->delay : std::chrono::milliseconds(0));

    StandInCall call;
    if (gate != StandInGate::None && !initialized_) {
        call.code = nimcode::kNotInitialized;
        call.desc = nimcode::notInitializedText();
        call.thrown = true;
        co_return call;
    }
    if ((gate == StandInGate::SignedIn || gate == StandInGate::Connected) && account_.isEmpty()) {
        call.code = nimcode::kNotLoggedIn;
        call.desc = nimcode::notLoggedInText();
        co_return call;
    }
    if (gate == StandInGate::Connected && !connected_) {
        call.code = nimcode::kNotConnected;
        call.desc = QStringLiteral("IM service not reachable");
        co_return call;
    }
    // The limit is asked last, so a call refused by an earlier gate is not put to it.
    if (gate == StandInGate::Connected && !service_->limits().admit(account_, op, nowMs())) {
        call.code = nimcode::kTooFrequent;
        call.desc = QStringLiteral("operation too frequent");
        co_return call;
    }
    if (scripted && scripted->code) {
        // A scripted success code does not stop the call: it still runs, and finish() swaps the
        // code into a successful result.
        if (nimSucceeded(*scripted->code)) {
            call.successCode = scripted->code;
        } else {
            call.code = scripted->code;
            call.desc = scripted->desc;
            call.thrown = scripted->thrown;
        }
    }
    co_return call;
}

void StandInClient::markInitialized(const NimInitOptions &options)
{
    initialized_ = true;
    options_ = options;
}

void StandInClient::beginSession(const QString &account, const QString &clientId, bool connected)
{
    account_ = account;
    clientId_ = clientId;
    connected_ = connected;
    teamsSynced_ = false;
    ++serial_;
}

void StandInClient::endSession(bool closeOnService)
{
    // This has to come before the ids are cleared, since the service side finds the session by
    // client id.
    if (closeOnService && !clientId_.isEmpty())
        service_->sessions().close(clientId_);
    account_.clear();
    clientId_.clear();
    connected_ = false;
    teamsSynced_ = false;
    ++serial_;
}

void StandInClient::setStatus(NimLoginStatus status)
{
    if (status_ == status)
        return;
    status_ = status;
    if (streams_.login)
        Q_EMIT streams_.login->loginStatusChanged(status);
}

StandInLocalDb &StandInClient::db() { return dbOf(account_); }

StandInLocalDb &StandInClient::dbOf(const QString &account)
{
    // The index operator leaves a null pointer for a new account, filled on first use.
    auto &slot = dbs_[account];
    if (!slot)
        slot = std::make_unique<StandInLocalDb>();
    return *slot;
}

void StandInClient::publishLocal(const NimConversation &conversation, bool created)
{
    if (!streams_.local)
        return;
    if (created)
        Q_EMIT streams_.local->conversationCreated(conversation);
    else
        Q_EMIT streams_.local->conversationsChanged({conversation});
    // The total is summed from the database here, so callers must store their change before
    // publishing it.
    Q_EMIT streams_.local->totalUnreadCountChanged(db().totalUnread());
}

void StandInClient::publishLocalDeleted(const QStringList &conversationIds)
{
    if (!streams_.local)
        return;
    Q_EMIT streams_.local->conversationsDeleted(conversationIds);
    Q_EMIT streams_.local->totalUnreadCountChanged(db().totalUnread());
}

} // namespace orvane
