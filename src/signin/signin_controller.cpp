#include "signin/signin_controller.h"

#include "core/api/core_client.h"
#include "core/base/brand.h"
#include "core/transport/core_exception.h"
#include "core/transport/errors.h"
#include "im/read/data_source_controller.h"
#include "sensitive/security_event_reporter.h"
#include "signin/auth_device_id.h"
#include "signin/auth_email_rule.h"
#include "signin/auth_failure_text.h"
#include "signin/auth_password_rule.h"
#include "signin/signed_in_session.h"
#include "signin/source_preselect.h"

#include <utility>

namespace orvane {

SignInController::SignInController(SignInArgs args, QObject *parent)
    : QObject(parent), args_(std::move(args)), sources_(args_.sources), mode_(args_.startMode)
{
    if (!args_.deviceId)
        args_.deviceId = programStableDeviceId();
    email_ = args_.prefillEmail;
    ready_ = !verifying_ && !email_.trimmed().isEmpty() && !password_.isEmpty();
}

SignInController::~SignInController()
{
    // Timers go with their owners; raising the generation makes any late answer a stranger.
    ++pollGeneration_;
}

TimerSource &SignInController::timers() const { return args_.timers ? *args_.timers : systemTimers(); }

bool SignInController::showEmptyCredentialHint() const
{
    return mode_ == SignInMode::password && !busy_ && !error_ && (email_.trimmed().isEmpty() || password_.isEmpty());
}

QString SignInController::resendLabel() const
{
    if (countdown_ > 0)
        return QStringLiteral("重新发送（%1）").arg(countdown_);
    return QStringLiteral("重新发送");
}

void SignInController::validate()
{
    ready_ = verifying_ ? code_.trimmed().size() == kCodeLength : !email_.trimmed().isEmpty() && !password_.isEmpty();
    // The hint and the button follow every edit, so each one redraws.
    Q_EMIT changed();
}

void SignInController::endVerification()
{
    stopResend();
    stopReleasePoll();
    pollActionId_.reset();
    pendingActionId_.reset();
    verifying_ = false;
    code_.clear();
}

void SignInController::setMode(SignInMode mode)
{
    if (busy_ || mode_ == mode)
        return;
    mode_ = mode;
    error_.reset();
    notice_.reset();
    password_.clear();
    endVerification();
    validate();
}

void SignInController::setEmail(const QString &text)
{
    if (email_ == text)
        return;
    email_ = text;
    if (verifying_)
        endVerification();
    validate();
}

void SignInController::setPassword(const QString &text)
{
    if (password_ == text)
        return;
    password_ = text;
    validate();
}

void SignInController::setCode(const QString &text)
{
    if (code_ == text)
        return;
    code_ = text;
    validate();
}

void SignInController::submitPrimary()
{
    if (primaryEnabled())
        login();
}

void SignInController::fail(const QString &text)
{
    error_ = text;
    notice_.reset();
    Q_EMIT changed();
}

QCoro::Task<void> SignInController::submitLogin(bool withCode, bool fromRelease)
{
    if (busy_)
        co_return;
    // The e-mail goes out as typed apart from the outer spaces; the password exactly as typed.
    const QString email = email_.trimmed();
    std::optional<QString> invalid = validateAuthEmail(email);
    if (!invalid)
        invalid = validateAuthPassword(password_);
    if (invalid) {
        fail(*invalid);
        co_return;
    }
    const QString typed = code_.trimmed();
    const QString code = withCode && verifying_ && !typed.isEmpty() ? typed : QString();
    if (!fromRelease)
        stopReleasePoll();
    const QString password = password_;
    QPointer<SignInController> self(this);
    co_await run([self, email, password, code]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        co_await self->signInRequest(email, password, code);
    });
}

QCoro::Task<void> SignInController::signInRequest(QString email, QString password, QString code)
{
    QPointer<SignInController> self(this);
    const auto core = args_.core;
    const bool pick = args_.pickSource;
    const auto loggedIn = args_.loggedIn;
    if (!core || (!pick && !loggedIn))
        throw StateError(QStringLiteral("sign-in is not wired"));
    // Refused before the server hears of it, so it is no sign-in failure to report.
    const QString deviceId = co_await authFlowDeviceId(args_.deviceId);
    if (!self)
        co_return;

    std::exception_ptr failure;
    std::optional<SessionInfo> accepted;
    try {
        const SessionInfo session =
            co_await core->login(kDesktopDeviceName, email, password, currentPlatformTag(), code, deviceId);
        // The window went while the answer was on its way: the home has moved on without it.
        if (!self)
            co_return;
        self->endVerification();
        // The server took the password: it has served and is kept nowhere any more.
        password.clear();
        self->password_.clear();
        self->validate();
        // A blank account id or token is refused here like any other failure.
        enterSignedInSession([&accepted](const SessionInfo &s) { accepted = s; }, session);
    } catch (const DeviceVerifyRequiredException &verify) {
        if (!self)
            co_return;
        self->verifying_ = true;
        self->error_.reset();
        self->notice_.reset();
        self->validate();
        self->armResendCooldown();
        // The poll starts once this request is over.
        self->pendingActionId_ = verify.actionId();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (accepted) {
        if (pick) {
            // Nothing is handed over before the user confirmed where the lists come from.
            if (self)
                co_await self->armPick(*accepted);
            co_return;
        }
        // The home replaces the window from here; its failure to keep the session is shown.
        try {
            co_await loggedIn(*accepted);
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (self) {
        reportAuth(failure);
        // A refused code starts the release poll again once the request is over.
        if (self->verifying_ && self->pollActionId_)
            self->pendingActionId_ = self->pollActionId_;
    }
    std::rethrow_exception(failure);
}

QCoro::Task<void> SignInController::run(std::function<QCoro::Task<void>()> request)
{
    if (busy_)
        co_return;
    QPointer<SignInController> self(this);
    busy_ = true;
    error_.reset();
    notice_.reset();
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
        const auto onHold = args_.onAccessHold;
        if (hold && onHold) {
            onHold(*hold);
            if (!self) // the hold page replaced the window
                co_return;
        } else {
            error_ = explainAuthFailure(failure);
        }
    }
    busy_ = false;
    const std::optional<qint64> pending = std::exchange(pendingActionId_, std::nullopt);
    Q_EMIT changed();
    if (self && pending && verifying_)
        startReleasePoll(*pending);
}

void SignInController::reportAuth(const std::exception_ptr &failure)
{
    // Reporting is the home's affair: without its reporter nobody is told, and no failure of
    // it reaches the user.
    const std::shared_ptr<SecurityEventReporter> reporter = installedSecurityEventReporter();
    if (!reporter || !failure)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        try {
            // The capture runs on by itself; nothing waits for it.
            QCoro::Task<void> noted = reporter->noteFailure(error, QStringLiteral("login"), currentPlatformTag());
            Q_UNUSED(noted);
        } catch (...) {
        }
    } catch (...) {
    }
}

QCoro::Task<void> SignInController::acceptQrSession(SessionInfo session)
{
    if (args_.pickSource) {
        co_await armPick(std::move(session));
        co_return;
    }
    const auto loggedIn = args_.loggedIn;
    if (!loggedIn)
        co_return;
    try {
        co_await loggedIn(std::move(session));
    } catch (...) {
        // The QR view asks again with a fresh code; there is no line to show this on.
    }
}

QCoro::Task<void> SignInController::armPick(SessionInfo session)
{
    // One pick only, even when a QR approval lands during a password sign-in.
    if (pending_ || arming_)
        co_return;
    arming_ = true;
    QPointer<SignInController> self(this);
    OvixDataSource choice = OvixDataSource::Local;
    if (auto store = args_.sourceStore)
        choice = co_await dskLoadPreselect(store, session.accid);
    if (!self)
        co_return;
    arming_ = false;
    if (pending_)
        co_return;
    pending_ = session;
    // The form's messages belong to the form, not to the pick.
    error_.reset();
    notice_.reset();
    chosen_ = choice;
    cloudDays_.reset();
    Q_EMIT changed();
    if (self)
        loadCloudDays(std::move(session));
}

QCoro::Task<void> SignInController::loadCloudDays(SessionInfo session)
{
    QPointer<SignInController> self(this);
    auto core = args_.core;
    if (!core)
        co_return;
    std::optional<int> days;
    try {
        days = (co_await core->myLimits(session.token)).pcDays;
    } catch (...) {
        co_return; // the pick keeps its level text
    }
    // A late answer for an account that is no longer the pending one is dropped.
    if (!self || !days || !self->pending_ || self->pending_->accid != session.accid)
        co_return;
    self->cloudDays_ = days;
    Q_EMIT self->changed();
}

void SignInController::selectSource(OvixDataSource source)
{
    if (confirming_ || chosen_ == source)
        return;
    chosen_ = source;
    Q_EMIT changed();
}

QCoro::Task<void> SignInController::confirmPick()
{
    if (!pending_ || confirming_)
        co_return;
    confirming_ = true;
    error_.reset();
    Q_EMIT changed();

    QPointer<SignInController> self(this);
    const SessionInfo session = *pending_;
    const OvixDataSource chosen = chosen_;
    QPointer<DataSourceController> sources = sources_;
    const auto loggedIn = args_.loggedIn;
    try {
        if (!sources || !loggedIn)
            throw StateError(QStringLiteral("sign-in hand-over is not wired"));
        co_await sources->bindAccount(session.accid);
        if (!sources)
            throw StateError(QStringLiteral("data sources gone"));
        co_await sources->setRuntime(chosen);
        if (!self)
            co_return;
        std::optional<SessionInfo> accepted;
        enterSignedInSession([&accepted](const SessionInfo &s) { accepted = s; }, session);
        co_await loggedIn(*accepted);
        // The home replaces the window now; the confirming flag stays so nothing runs twice.
        co_return;
    } catch (...) {
    }
    if (!self)
        co_return;
    confirming_ = false;
    error_ = kAuthNotDoneText;
    Q_EMIT changed();
}

void SignInController::takeRegisterPrefill(const QString &email)
{
    if (verifying_ && email != email_)
        endVerification();
    email_ = email;
    password_.clear();
    error_.reset();
    notice_.reset();
    validate();
}

void SignInController::takeResetNotice(const QString &notice)
{
    if (notice.isEmpty())
        return;
    mode_ = SignInMode::password;
    error_.reset();
    notice_ = notice;
    password_.clear();
    validate();
}

} // namespace orvane

#include "moc_signin_controller.cpp"
