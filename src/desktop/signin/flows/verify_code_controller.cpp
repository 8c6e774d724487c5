/*
 * Keeps the state of the code step and moves the flow on once. Three timers drive it: two count
 * down the lifetime and the resend wait, the third probes the session. verify(), probe() and the
 * continue button all end in advance(), whose flag lets only the first one through. Host callbacks
 * and changed() may delete this object, so the coroutines check a QPointer before they touch
 * members again.
 */
#include "desktop/signin/flows/verify_code_controller.h"

#include "signin/auth_failure_text.h"
#include "desktop/signin/flows/verify_code_labels.h"

#include <QPointer>

namespace orvane {

VerifyCodeController::VerifyCodeController(VerifyCodeSetup setup, VerifyCodeCalls calls, TimerSource &timers,
                                           QObject *parent)
    : QObject(parent), setup_(std::move(setup)), calls_(std::move(calls)), ttl_(setup_.codeTtl)
{
    ttlTimer_ = timers.createTimer([this] { tickTtl(); });
    coolTimer_ = timers.createTimer([this] { tickCooldown(); });
    pollTimer_ = timers.createTimer([this] {
        // The next tick is set before the probe starts: a probe that advances stops the timer, and
        // a start after it would undo that or touch a deleted object.
        pollTimer_->start(kPollPeriod);
        probe();
    });
    armClocks();
    armPoll();
}

VerifyCodeController::~VerifyCodeController() = default;

bool VerifyCodeController::canVerify() const
{
    // Surrounding blanks do not count, so "123456 " passes. A lifetime of 1 still allows the
    // check; the tick to 0 ends it.
    return !busy_ && !advanced_ && codeInForce().size() == kCodeLength && ttl_ >= 1;
}

bool VerifyCodeController::canResend() const
{
    return !busy_ && !advanced_ && cooldown_ == 0;
}

QString VerifyCodeController::resendLabel() const
{
    return cooldown_ > 0 ? verifyResendCoolingLabel(cooldown_) : QStringLiteral("重新发送");
}

QString VerifyCodeController::ttlLabel() const
{
    return verifyCodeTtlLabel(ttl_);
}

void VerifyCodeController::setCode(const QString &code)
{
    // The panel writes the code back into its field on every change; returning on equal text ends
    // that circle.
    if (code_ == code)
        return;
    code_ = code;
    Q_EMIT changed();
}

void VerifyCodeController::setPolling(bool polling)
{
    if (setup_.polling == polling)
        return;
    setup_.polling = polling;
    armPoll();
}

void VerifyCodeController::setActionId(qint64 actionId)
{
    if (setup_.actionId == actionId)
        return;
    setup_.actionId = actionId;
    Q_EMIT changed();
}

void VerifyCodeController::armClocks()
{
    // Both clocks restart together, so the first tick after a resend comes a full second later.
    ttlTimer_->stop();
    coolTimer_->stop();
    ttlTimer_->start(kTick);
    coolTimer_->start(kTick);
}

void VerifyCodeController::armPoll()
{
    pollTimer_->stop();
    if (setup_.polling && !advanced_)
        pollTimer_->start(kPollPeriod);
}

void VerifyCodeController::tickTtl()
{
    // A lifetime of 2 goes to 1 and restarts the timer, then goes to 0 and stops. Zero or negative
    // start values also end at 0 on the first tick.
    if (ttl_ <= 1) {
        ttl_ = 0;
    } else {
        --ttl_;
        ttlTimer_->start(kTick);
    }
    Q_EMIT changed();
}

void VerifyCodeController::tickCooldown()
{
    if (cooldown_ <= 1) {
        cooldown_ = 0;
    } else {
        --cooldown_;
        coolTimer_->start(kTick);
    }
    Q_EMIT changed();
}

QString VerifyCodeController::explain(const std::exception_ptr &failure) const
{
    return calls_.explainFailure ? calls_.explainFailure(failure) : explainAuthFailure(failure);
}

void VerifyCodeController::advance()
{
    if (advanced_)
        return;
    // Set before anything is called, so a listener that calls advance() again returns at once.
    advanced_ = true;
    pollTimer_->stop();
    QPointer<VerifyCodeController> self(this);
    Q_EMIT changed();
    if (!self)
        return;
    const auto onAdvance = calls_.onAdvance; // the host may delete the panel from it
    if (onAdvance)
        onAdvance();
}

QCoro::Task<void> VerifyCodeController::probe()
{
    if (probing_ || advanced_ || !setup_.polling)
        co_return;
    probing_ = true;
    QPointer<VerifyCodeController> self(this);
    // The frame keeps its own copies: what they captured must outlive a deleted panel.
    const auto probeSession = calls_.probeSession;
    const auto skip = calls_.skip;
    try {
        const AuthFlowSession session = co_await probeSession();
        // During the wait the panel may have been deleted, polling switched off or the code
        // accepted; in each case the answer is dropped.
        if (!self || !setup_.polling || advanced_) {
            if (self)
                probing_ = false;
            co_return;
        }
        if (session.state == QStringLiteral("ready")) {
            advance();
        } else if (session.released) {
            co_await skip();
            if (self && setup_.polling && !advanced_)
                advance();
        }
    } catch (...) {
        // A failed probe or skip stays silent; the next tick tries again.
    }
    if (self)
        probing_ = false;
}

QCoro::Task<void> VerifyCodeController::verify()
{
    if (!canVerify())
        co_return;
    // The code is fixed here, so typing during the call does not alter what is sent.
    const QString code = codeInForce();
    busy_ = true;
    error_.reset();
    Q_EMIT changed();
    QPointer<VerifyCodeController> self(this);
    const auto call = calls_.verify;
    std::exception_ptr failure;
    try {
        co_await call(code);
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure was only stored in the catch block, because explaining it reads members that may
    // be gone by now.
    if (!self)
        co_return;
    if (!failure) {
        advance();
        if (!self)
            co_return;
    } else {
        error_ = explain(failure);
    }
    busy_ = false;
    Q_EMIT changed();
}

QCoro::Task<void> VerifyCodeController::resend()
{
    if (!canResend())
        co_return;
    busy_ = true;
    error_.reset();
    Q_EMIT changed();
    QPointer<VerifyCodeController> self(this);
    const auto call = calls_.resend;
    std::exception_ptr failure;
    AuthFlowBegin begin;
    try {
        begin = co_await call();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        const auto onResent = calls_.onResent;
        if (onResent)
            onResent(begin);
        if (!self)
            co_return;
        // The old code is dropped, and both clocks are armed again since either may have stopped
        // at 0. A failed resend leaves code, lifetime and wait as they were, so it can be repeated
        // at once.
        code_.clear();
        ttl_ = begin.codeExpiresIn;
        cooldown_ = kResendCooldown;
        armClocks();
    } else {
        error_ = explain(failure);
    }
    busy_ = false;
    Q_EMIT changed();
}

} // namespace orvane

#include "moc_verify_code_controller.cpp"
