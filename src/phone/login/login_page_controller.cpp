/*
 * Holds the state of a sign-in form and runs its requests, one at a time. submitLogin checks the
 * fields and passes signInRequest to run, which keeps the busy mark and turns a failure into an
 * error text or an access hold. When the answer asks for device verification, signInRequest leaves
 * the action id in pendingActionId_, and run starts polling for the release after busy_ is
 * cleared. A release signs in again without a code. pollGeneration_ names the current poll:
 * stopping raises it, so late answers are ignored.
 */
#include "phone/login/login_page_controller.h"

#include "core/api/core_client.h"
#include "core/transport/core_exception.h"
#include "core/transport/errors.h"
#include "desktop/signin/dsk_signin_controller.h"
#include "signin/auth_email_rule.h"
#include "signin/auth_failure_text.h"
#include "signin/auth_password_rule.h"
#include "signin/signed_in_session.h"
#include "signin/auth_device_id.h"
#include "sensitive/security_event_reporter.h"
#include "sensitive/security_event_store.h"

#include <QPointer>
#include <algorithm>

namespace orvane {
LoginPageController::LoginPageController(LoginPageArgs args, QObject *parent)
    : QObject(parent), args_(std::move(args))
{
    // Filled in here so that signInRequest can call it without a check.
    if (!args_.deviceId)
        args_.deviceId = programStableDeviceId();
    if (!args_.prefillEmail.isEmpty())
        email_ = args_.prefillEmail;
    ready_ = fieldsReadyForMode();
}

LoginPageController::~LoginPageController()
{
    // Timers go with their owners; raising the generation makes any late answer a stranger.
    ++pollGeneration_;
}

TimerSource &LoginPageController::timers() const { return args_.timers ? *args_.timers : systemTimers(); }

// During verification only the code counts, and only at its exact length after trimming. Otherwise
// the email must not be blank, while a password made of spaces counts as filled in.
bool LoginPageController::fieldsReadyForMode() const
{
    if (mode_ == LoginAuthMode::qr)
        return true;
    if (verifying_)
        return code_.trimmed().size() == kCodeLength;
    return !email_.trimmed().isEmpty() && !password_.isEmpty();
}

// Stays away during a request and next to an error, so the hint never competes with either.
bool LoginPageController::showEmptyCredentialHint() const
{
    return mode_ == LoginAuthMode::login && !busy_ && !error_ && (email_.trimmed().isEmpty() || password_.isEmpty());
}

QString LoginPageController::resendLabel() const
{
    if (countdown_ > 0)
        return QStringLiteral("重新发送（%1）").arg(countdown_);
    return QStringLiteral("重新发送");
}

void LoginPageController::validate()
{
    ready_ = fieldsReadyForMode();
    // The hint and the button follow every edit, so each one redraws.
    Q_EMIT changed();
}

// The email survives a mode change; the password, the messages and any running verification do
// not.
void LoginPageController::setMode(LoginAuthMode mode)
{
    mode_ = mode;
    error_.reset();
    info_.reset();
    password_.clear();
    verifying_ = false;
    code_.clear();
    countdown_ = 0;
    countdownTimer_.reset();
    stopReleasePoll();
    // Cleared separately because stopReleasePoll keeps the id, from which a refused code can
    // resume the poll.
    pollActionId_.reset();
    validate();
}

void LoginPageController::setEmail(const QString &text)
{
    // Unchanged text must not emit: a view that writes the state back into its fields on changed
    // would otherwise go round in circles.
    if (email_ == text)
        return;
    email_ = text;
    if (verifying_) {
        // Another address is another sign-in: the running verification no longer applies.
        stopResend();
        stopReleasePoll();
        pollActionId_.reset();
        verifying_ = false;
        code_.clear();
    }
    validate();
}

void LoginPageController::setPassword(const QString &text)
{
    if (password_ == text)
        return;
    password_ = text;
    validate();
}

void LoginPageController::setCode(const QString &text)
{
    if (code_ == text)
        return;
    code_ = text;
    validate();
}

// ready_ follows the mode, so during verification this passes only with a complete code.
void LoginPageController::submitPrimary()
{
    if (mode_ == LoginAuthMode::login && !busy_ && ready_)
        login();
}

void LoginPageController::fail(const QString &text)
{
    error_ = text;
    info_.reset();
    Q_EMIT changed();
}

QCoro::Task<void> LoginPageController::submitLogin(bool withCode, bool fromRelease)
{
    const QString email = email_.trimmed();
    std::optional<QString> invalid = validateAuthEmail(email);
    // The password is judged as typed: spaces are characters of it.
    if (!invalid)
        invalid = validateAuthPassword(password_);
    if (invalid) {
        fail(*invalid);
        co_return;
    }
    const QString typed = code_.trimmed();
    // A code goes along only when asked for and while verifying. A resend and a sign-in after a
    // release therefore send an empty one.
    const QString code = withCode && verifying_ && !typed.isEmpty() ? typed : QString();
    if (!fromRelease)
        stopReleasePoll();
    // The request works on copies, so edits made while it runs cannot change what is sent.
    const QString password = password_;
    QPointer<LoginPageController> self(this);
    // The captures live in the lambda object, which run keeps in its own parameter until the
    // request has finished.
    co_await run([self, email, password, code]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        co_await self->signInRequest(email, password, code);
    });
}

QCoro::Task<void> LoginPageController::signInRequest(QString email, QString password, QString code)
{
    QPointer<LoginPageController> self(this);
    // Taken before the first wait, since the controller may be gone when the coroutine resumes.
    const auto core = args_.core;
    const auto deviceIdOf = args_.deviceId;
    const auto loggedIn = args_.loggedIn;
    std::exception_ptr failure;
    std::optional<SessionInfo> accepted;
    try {
        if (!core || !loggedIn)
            throw StateError(QStringLiteral("sign-in is not wired"));
        const QString deviceId = (co_await deviceIdOf()).trimmed();
        const SessionInfo session = co_await core->login(kDesktopDeviceName, email, password, kDskPlatformTag, code, deviceId);
        // The page went while the answer was on its way: the home has moved on without it.
        if (!self)
            co_return;
        self->stopResend();
        self->stopReleasePoll();
        self->pollActionId_.reset();
        self->pendingActionId_.reset();
        // A blank account id or token is refused here like any other failure.
        enterSignedInSession([&accepted](const SessionInfo &s) { accepted = s; }, session);
    } catch (const DeviceVerifyRequiredException &verify) {
        // Being asked to verify is not treated as a failure: the form switches to the code and
        // returns normally, so run shows no error.
        if (!self)
            co_return;
        self->verifying_ = true;
        self->error_.reset();
        self->info_.reset();
        self->validate();
        self->armResendCooldown();
        // Only noted here. The request still counts as busy, and run starts the poll once it is
        // over.
        self->pendingActionId_ = verify.actionId();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (accepted) {
        // The home replaces the page from here; its failure to keep the session is shown.
        try {
            co_await loggedIn(*accepted);
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Only failures get this far; they are reported and rethrown, so that run can show them.
    if (self) {
        self->reportAuth(failure);
        // A refused code starts the release poll again once the request is over.
        if (self->verifying_ && self->pollActionId_)
            self->pendingActionId_ = self->pollActionId_;
    }
    std::rethrow_exception(failure);
}

QCoro::Task<void> LoginPageController::run(std::function<QCoro::Task<void>()> request)
{
    // A second request during the first is dropped, not queued.
    if (busy_)
        co_return;
    QPointer<LoginPageController> self(this);
    busy_ = true;
    error_.reset();
    info_.reset();
    Q_EMIT changed();

    std::exception_ptr failure;
    try {
        co_await request();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        const std::optional<AccessHold> hold = AccessHold::fromException(failure);
        // Copied because the handler may destroy this controller while it is being called. A hold
        // without a handler is shown as ordinary error text.
        const auto onHold = args_.onAccessHold;
        if (hold && onHold) {
            onHold(*hold);
            if (!self) // the hold page replaced this one
                co_return;
        } else {
            error_ = explainAuthFailure(failure);
        }
    }
    busy_ = false;
    // Taken out and emptied in one step, so an action id starts one poll only. busy_ is cleared
    // first, as pollRelease merely waits while a request runs.
    const std::optional<qint64> pending = std::exchange(pendingActionId_, std::nullopt);
    Q_EMIT changed();
    // A receiver of changed may have deleted the controller, so self is tested before any member.
    if (self && pending && verifying_)
        startReleasePoll(*pending);
}

void LoginPageController::reportAuth(const std::exception_ptr &failure)
{
    // Reporting is the home's affair: without its reporter nobody is told, and no failure of
    // it reaches the user.
    const std::shared_ptr<SecurityEventReporter> reporter = installedSecurityEventReporter();
    if (!reporter || !failure)
        return;
    try {
        // Rethrown to get at the std::exception behind the pointer; anything of another type goes
        // unreported.
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        try {
            QCoro::Task<void> noted = reporter->noteFailure(error, QStringLiteral("login"), kDskPlatformTag);
            Q_UNUSED(noted);
        } catch (...) {
        }
    } catch (...) {
    }
}

void LoginPageController::armResendCooldown()
{
    countdownTimer_.reset();
    countdown_ = kResendSeconds;
    countdownTimer_ = timers().createTimer([this] { tickResend(); });
    countdownTimer_->start(std::chrono::seconds(1));
    Q_EMIT changed();
}

// At a countdown of 1 this tick reaches 0, stops the timer and makes resending possible. Above
// that the timer is started for another second.
void LoginPageController::tickResend()
{
    --countdown_;
    if (countdown_ <= 0) {
        countdown_ = 0;
        // Forgotten later: this runs inside the timer's own callback.
        countdownTimer_->stop();
    } else {
        countdownTimer_->start(std::chrono::seconds(1));
    }
    Q_EMIT changed();
}

void LoginPageController::stopResend()
{
    countdownTimer_.reset();
    countdown_ = 0;
}

// Resending is the same sign-in without a code. If the answer asks for verification again,
// signInRequest starts the countdown anew.
void LoginPageController::resendDeviceCode()
{
    if (countdown_ < 1 && !busy_)
        submitLogin(false);
}

// The old poll is stopped first, so the new one runs under a fresh generation with its attempts
// and interval reset.
void LoginPageController::startReleasePoll(qint64 actionId)
{
    stopReleasePoll();
    pollActionId_ = actionId;
    pollAttempts_ = 0;
    pollInterval_ = kPollInterval;
    // No number, or a number no flow can have: nothing to ask about.
    if (actionId > 0)
        scheduleReleasePoll(true);
}

void LoginPageController::scheduleReleasePoll(bool immediate)
{
    pollTimer_.reset();
    const quint64 generation = pollGeneration_;
    if (immediate)
        pollRelease(generation);
    else
        armPollTimer(pollInterval_, generation);
}

void LoginPageController::armPollTimer(std::chrono::milliseconds delay, quint64 generation)
{
    // Both timer kinds keep a callback alive while it runs, so a poll may replace the timer
    // that started it.
    pollTimer_ = timers().createTimer([this, generation] { pollRelease(generation); });
    pollTimer_->start(delay);
}

QCoro::Task<void> LoginPageController::pollRelease(quint64 generation)
{
    if (generation != pollGeneration_ || !verifying_ || pollInFlight_)
        co_return;
    // Waiting for a running request uses up no attempt.
    if (busy_) {
        armPollTimer(kPollInterval, generation);
        co_return;
    }
    if (pollAttempts_ >= kPollAttempts) {
        giveUpReleasePoll();
        co_return;
    }
    if (!pollActionId_ || !args_.core)
        co_return;
    // Counted before asking, so failed attempts also bring the limit nearer.
    ++pollAttempts_;
    pollInFlight_ = true;
    QPointer<LoginPageController> self(this);
    const auto core = args_.core;
    const qint64 actionId = *pollActionId_;
    bool released = false;
    bool answered = false;
    try {
        released = (co_await core->loginDeviceSession(actionId)).ready();
        answered = true;
    } catch (...) {
    }
    // Only the current poll owns the in-flight mark: a stopped one leaves it to its successor.
    if (!self || generation != self->pollGeneration_)
        co_return;
    pollInFlight_ = false;
    if (!verifying_)
        co_return;
    // An answer, released or not, restores the normal interval, while each failure doubles it. Two
    // failures in a row give 2 and then 4 times kPollInterval, up to kPollIntervalMax.
    if (answered)
        pollInterval_ = kPollInterval;
    else
        pollInterval_ = std::clamp(pollInterval_ * 2, std::chrono::milliseconds(1), kPollIntervalMax);
    if (released) {
        // Stopped before signing in, which is why submitLogin is told not to stop it again. The
        // action id remains, so polling can resume if that sign-in is refused.
        stopReleasePoll();
        submitLogin(false, true);
    } else if (pollAttempts_ < kPollAttempts) {
        scheduleReleasePoll(false);
    } else {
        giveUpReleasePoll();
    }
}

// Verification stays open after giving up, so a code can still be entered.
void LoginPageController::giveUpReleasePoll()
{
    stopReleasePoll();
    error_ = kLoginReleaseGaveUpText;
    info_.reset();
    Q_EMIT changed();
}

// Clears the in-flight mark for a successor, since the stopped poll returns without touching it.
void LoginPageController::stopReleasePoll()
{
    ++pollGeneration_;
    pollTimer_.reset();
    pollInFlight_ = false;
}

// The address comes from the finished registration; the password has to be typed afresh.
void LoginPageController::takeRegisterPrefill(const QString &email)
{
    email_ = email;
    password_.clear();
    error_.reset();
    info_.reset();
    validate();
}

void LoginPageController::takeForgotNotice(const QString &notice)
{
    // An empty notice leaves the form as it is, password included.
    if (notice.isEmpty())
        return;
    error_.reset();
    info_ = notice;
    password_.clear();
    validate();
}

} // namespace orvane
