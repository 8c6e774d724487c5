/*
 * Takes a password reset from the e-mail address to the new password, with the step, busy flag and
 * error coming from the base class. begin() asks the server for a code, verifyCalls() serves the
 * code step, and finish() sends the new password under the flow's action id. Both coroutines keep
 * a QPointer and a copy of the calls, since the controller may be destroyed while they wait.
 * Success ends in a notice for the sign-in form, with no session passed on.
 */
#include "desktop/signin/flows/reset_flow_controller.h"

#include "signin/auth_email_rule.h"
#include "signin/auth_failure_text.h"
#include "signin/auth_password_rule.h"
#include "core/api/core_client.h"
#include "sensitive/security_classify.h"

#include <QPointer>

namespace orvane {

ResetFlowController::ResetFlowController(ResetFlowCalls calls, QObject *parent)
    : AuthFlowState(parent), calls_(std::move(calls))
{
}

void ResetFlowController::setEmail(const QString &text)
{
    email_ = text;
    Q_EMIT changed();
}

void ResetFlowController::setNewPassword(const QString &text)
{
    newPassword_ = text;
    Q_EMIT changed();
}

void ResetFlowController::setConfirmation(const QString &text)
{
    confirmation_ = text;
    Q_EMIT changed();
}

QCoro::Task<void> ResetFlowController::begin()
{
    // False while a request runs too, so a second Enter sends nothing.
    if (!emailReady())
        co_return;
    const QString email = email_.trimmed();
    if (const std::optional<QString> problem = validateAuthEmail(email)) {
        fail(*problem);
        co_return;
    }
    clearError();
    setBusy(true);

    QPointer<ResetFlowController> self(this);
    const ResetFlowCalls calls = calls_;
    QString device;
    AuthFlowBegin reply;
    std::exception_ptr failure;
    try {
        device = co_await authFlowDeviceId(calls.deviceId);
        reply = co_await calls.core->resetBegin(device, email);
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before the test of self, so the failure is reported even if the page closed during the
    // wait.
    if (failure)
        reportAuthFlowFailure(failure, QStringLiteral("send_code"));
    if (!self)
        co_return;
    if (!failure)
        began(device, reply);
    else if (!handAuthFlowHold(failure, calls.onAccessHold) && self)
        fail(explainAuthFailure(failure));
    if (self)
        setBusy(false);
}

QCoro::Task<void> ResetFlowController::finish()
{
    // The keyboard road comes here as well as the button.
    if (busy())
        co_return;
    if (const std::optional<QString> problem = validateAuthPassword(newPassword_, true)) {
        // Of the local refusals, just those whose text isLocalWeakPassword() recognises are
        // reported; the others are only shown.
        if (isLocalWeakPassword(*problem))
            reportWeakResetPassword();
        fail(*problem);
        co_return;
    }
    // Compared exactly as typed, so "abc " and "abc" do not match.
    if (newPassword_ != confirmation_) {
        fail(kAuthFlowMismatchText);
        co_return;
    }
    clearError();
    setBusy(true);

    QPointer<ResetFlowController> self(this);
    const ResetFlowCalls calls = calls_;
    std::exception_ptr failure;
    try {
        co_await calls.core->resetComplete(actionId(), newPassword_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        reportAuthFlowFailure(failure, QStringLiteral("reset"));
    if (!self)
        co_return;
    if (!failure) {
        // The callback may close the page and destroy the controller, so self is tested again
        // before busy is cleared.
        if (calls.closeWithNotice)
            calls.closeWithNotice(kResetDoneText);
        if (!self)
            co_return;
    } else if (!handAuthFlowHold(failure, calls.onAccessHold) && self) {
        // Any other explanation goes on a second line, below the statement that the password was
        // not reset.
        const QString explained = explainAuthFailure(failure);
        // The server may already say it in these words; never say it twice.
        fail(explained == kResetNotDoneText ? explained : kResetNotDoneText + QLatin1Char('\n') + explained);
    }
    if (self)
        setBusy(false);
}

VerifyCodeCalls ResetFlowController::verifyCalls()
{
    // The callbacks read the action id, device id and address when they run, so they follow a
    // resend. Once the controller is gone these fall back to 0 and empty strings, while the
    // captured share keeps the client alive.
    QPointer<ResetFlowController> self(this);
    const std::shared_ptr<CoreClient> core = calls_.core;
    VerifyCodeCalls c;
    c.probeSession = [self, core] { return core->resetSession(self ? self->actionId() : 0); };
    c.skip = [self, core] { return core->resetSkip(self ? self->actionId() : 0); };
    c.resend = [self, core] {
        return core->resetBegin(self ? self->deviceId() : QString(), self ? self->email().trimmed() : QString());
    };
    c.verify = [self, core](QString code) { return core->resetVerify(self ? self->actionId() : 0, code); };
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

#include "moc_reset_flow_controller.cpp"
