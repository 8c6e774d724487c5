/*
 * Takes a registration from the typed profile to a session handed over, with the step, busy flag,
 * error, device id and action id coming from the base class. begin() checks the profile and asks
 * the server for a code, the callbacks from verifyCalls() serve the code step, and finish()
 * completes the account. The controller may be destroyed while a coroutine waits for the server,
 * so each one works on a copy of the calls and tests a QPointer before it touches members again.
 */
#include "desktop/signin/flows/register_flow_controller.h"

#include "signin/auth_email_rule.h"
#include "signin/auth_failure_text.h"
#include "signin/auth_password_rule.h"
#include "signin/signed_in_session.h"
#include "core/base/brand.h"
#include "core/api/core_client.h"

#include <QPointer>

namespace orvane {

RegisterFlowController::RegisterFlowController(RegisterFlowCalls calls, QObject *parent)
    : AuthFlowState(parent), calls_(std::move(calls))
{
}

// Keeps the text as typed; profileReady() and begin() trim it where they read it, so the field
// still shows the user's own spaces.
void RegisterFlowController::setNickname(const QString &text)
{
    nickname_ = text;
    Q_EMIT changed();
}

void RegisterFlowController::setEmail(const QString &text)
{
    email_ = text;
    Q_EMIT changed();
}

void RegisterFlowController::setPassword(const QString &text)
{
    password_ = text;
    Q_EMIT changed();
}

void RegisterFlowController::setConfirmation(const QString &text)
{
    confirmation_ = text;
    Q_EMIT changed();
}

void RegisterFlowController::setAgreed(bool agreed)
{
    // Dropping an equal value ends the loop through the page: its render ticks the box, and the
    // box reports that tick back here.
    if (busy() || agreed_ == agreed)
        return;
    agreed_ = agreed;
    Q_EMIT changed();
}

bool RegisterFlowController::profileReady() const
{
    return !nickname_.trimmed().isEmpty() && !email_.trimmed().isEmpty() && !password_.isEmpty()
        && !confirmation_.isEmpty() && agreed_ && !busy();
}

QCoro::Task<void> RegisterFlowController::begin()
{
    // The button is disabled without a nickname, so only the keyboard gets here with none:
    // it is the one missing field worth naming.
    if (nickname_.trimmed().isEmpty()) {
        fail(kRegisterNicknameMissingText);
        co_return;
    }
    // Also stops a second Enter while a request runs, since profileReady() is false when busy.
    if (!profileReady())
        co_return;
    const QString email = email_.trimmed();
    std::optional<QString> problem = validateAuthEmail(email);
    if (!problem)
        problem = validateAuthPassword(password_, true);
    if (problem) {
        fail(*problem);
        co_return;
    }
    // Exact: a trailing space is part of a password.
    if (password_ != confirmation_) {
        fail(kAuthFlowMismatchText);
        co_return;
    }
    clearError();
    setBusy(true);

    QPointer<RegisterFlowController> self(this);
    // calls_ goes away with the controller; this copy lives in the coroutine and keeps the client
    // and callbacks usable after the wait.
    const RegisterFlowCalls calls = calls_;
    const QString nickname = nickname_.trimmed();
    QString device;
    AuthFlowBegin reply;
    std::exception_ptr failure;
    try {
        device = co_await authFlowDeviceId(calls.deviceId);
        reply = co_await calls.core->registerBegin(device, email, nickname);
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before the test of self, so a failure is reported even when the page closed during the
    // wait.
    if (failure)
        reportAuthFlowFailure(failure, QStringLiteral("send_code"));
    if (!self)
        co_return;
    // The hold handler gets a failure first and may close the page, hence the second look at self.
    // A failure it does not take becomes the error text.
    if (!failure)
        began(device, reply);
    else if (!handAuthFlowHold(failure, calls.onAccessHold) && self)
        fail(explainAuthFailure(failure));
    if (self)
        setBusy(false);
}

QCoro::Task<void> RegisterFlowController::finish()
{
    if (finishing_)
        co_return;
    finishing_ = true;
    clearError();
    setBusy(true);

    QPointer<RegisterFlowController> self(this);
    const RegisterFlowCalls calls = calls_;
    SessionInfo completed;
    std::exception_ptr failure;
    try {
        completed = co_await calls.core->registerComplete(actionId(), password_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        if (!handAuthFlowHold(failure, calls.onAccessHold) && self)
            fail(explainRegisterFinish(failure));
        if (self) {
            // Cleared before busy goes off, so a retry started from that change is not refused by
            // the guard at the top.
            finishing_ = false;
            setBusy(false);
        }
        co_return;
    }

    // The server's address wins over the typed one; it goes into the session and into the prefill
    // for the sign-in form.
    const QString email = completed.email.value_or(email_).trimmed();
    const std::optional<SessionInfo> session = co_await sessionAfterComplete(completed, email);
    if (!self)
        co_return;
    bool handed = false;
    if (session) {
        try {
            SessionInfo accepted;
            // The callback just copies the session out, because the real hand-over below has to be
            // awaited.
            enterSignedInSession([&accepted](const SessionInfo &s) { accepted = s; }, *session);
            // Right before the hand-over, which takes the note whether it succeeds or not.
            if (calls.signedIn) {
                if (calls.registered)
                    calls.registered();
                co_await calls.signedIn(accepted);
            }
            handed = true;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) // the home closed the sign-in pages
            co_return;
        // The account exists now: a session the home could not keep is no reason to register
        // again, so the user signs in with it from the form.
        if (failure)
            backToLogin(email);
        if (!self)
            co_return;
    }
    finishing_ = false;
    // After a hand-over busy stays on, so the completion button gets no action that could run the
    // completion again. Otherwise the user gets the page back.
    if (!handed)
        setBusy(false);
}

// Takes its arguments by value, as a coroutine may outlive what a reference points to. An empty
// result means the sign-in failed; if the controller still exists, the hold handler or
// backToLogin() has dealt with it, so finish() has no message to add.
QCoro::Task<std::optional<SessionInfo>> RegisterFlowController::sessionAfterComplete(SessionInfo session,
                                                                                     QString email)
{
    const std::optional<QString> mail = email.isEmpty() ? std::nullopt : std::optional<QString>(email);
    // Both parts must be non-blank: a token with an empty accid still leads to the password
    // sign-in below.
    if (!session.token.trimmed().isEmpty() && !session.accid.trimmed().isEmpty())
        co_return SessionInfo{session.accid, session.token, mail};

    // The server made the account without opening a session: sign in as the user would.
    QPointer<RegisterFlowController> self(this);
    const RegisterFlowCalls calls = calls_;
    SessionInfo signedIn;
    std::exception_ptr failure;
    try {
        signedIn = co_await calls.core->login(kDesktopDeviceName, email, password_, currentPlatformTag(), QString(),
                                              deviceId());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        const QString replied = signedIn.email.value_or(email).trimmed();
        co_return SessionInfo{signedIn.accid, signedIn.token,
                              replied.isEmpty() ? std::nullopt : std::optional<QString>(replied)};
    }
    if (self && !handAuthFlowHold(failure, calls.onAccessHold) && self)
        backToLogin(email);
    co_return std::nullopt;
}

// Shows an error text when there is no close callback or it returns false. After a successful
// close the controller may be gone, so finish() tests its QPointer next.
void RegisterFlowController::backToLogin(const QString &email)
{
    if (calls_.closeWithPrefill && calls_.closeWithPrefill(RegisterLoginPrefill{email}))
        return;
    fail(kRegisterSignInYourselfText);
}

VerifyCodeCalls RegisterFlowController::verifyCalls()
{
    // The callbacks hold a QPointer and the shared client instead of this, so they can still be
    // called once the controller is gone; the ids then fall back to 0 and the texts to empty
    // strings. The action id is read at call time because a resend can change it.
    QPointer<RegisterFlowController> self(this);
    const std::shared_ptr<CoreClient> core = calls_.core;
    VerifyCodeCalls c;
    c.probeSession = [self, core] { return core->registerSession(self ? self->actionId() : 0); };
    c.skip = [self, core] { return core->registerSkip(self ? self->actionId() : 0); };
    c.resend = [self, core] {
        // The device id of the first begin: the server ties the flow to it.
        return core->registerBegin(self ? self->deviceId() : QString(), self ? self->email().trimmed() : QString(),
                                   self ? self->nickname().trimmed() : QString());
    };
    c.verify = [self, core](QString code) { return core->registerVerify(self ? self->actionId() : 0, code); };
    c.explainFailure = [](const std::exception_ptr &failure) { return explainAuthFailure(failure); };
    c.onAdvance = [self] {
        if (self)
            self->advance();
    };
    c.onResent = [self](const AuthFlowBegin &begin) {
        if (self)
            self->takeResent(begin);
    };
    return c;
}

} // namespace orvane

#include "moc_register_flow_controller.cpp"
