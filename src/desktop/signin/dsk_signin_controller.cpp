#include "desktop/signin/dsk_signin_controller.h"

#include "signin/auth_email_rule.h"
#include "signin/auth_failure_text.h"
#include "signin/auth_password_rule.h"
#include "signin/signed_in_session.h"
#include "core/api/core_client.h"
#include "core/transport/errors.h"
#include "desktop/signin/dsk_source_pick_controller.h"
#include "im/read/data_source_controller.h"
#include "sensitive/security_event_reporter.h"

namespace orvane {

DskSignInController::DskSignInController(DskSignInCalls calls, QObject *parent)
    : QObject(parent), calls_(std::move(calls)), sources_(calls_.sources)
{
}

bool DskSignInController::showEmptyCredentialHint() const
{
    return !busy_ && !error_ && (email_.trimmed().isEmpty() || password_.isEmpty());
}

void DskSignInController::setMode(DskAuthMode mode)
{
    if (busy_ || mode_ == mode)
        return;
    mode_ = mode;
    error_.reset();
    notice_.reset();
    password_.clear();
    canSubmit_ = false;
    Q_EMIT changed();
}

void DskSignInController::setEmail(const QString &text)
{
    if (email_ == text)
        return;
    email_ = text;
    updateCanSubmit();
}

void DskSignInController::setPassword(const QString &text)
{
    if (password_ == text)
        return;
    password_ = text;
    updateCanSubmit();
}

void DskSignInController::updateCanSubmit()
{
    // The hint follows the texts, so every edit redraws, not only a change of the flag.
    canSubmit_ = !email_.trimmed().isEmpty() && !password_.isEmpty();
    Q_EMIT changed();
}

void DskSignInController::fail(const QString &text)
{
    error_ = text;
    notice_.reset();
    Q_EMIT changed();
}

QCoro::Task<void> DskSignInController::login()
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

    QPointer<DskSignInController> self(this);
    busy_ = true;
    error_.reset();
    notice_.reset();
    Q_EMIT changed();

    auto core = calls_.core;
    QString password = password_;
    std::exception_ptr failure;
    try {
        if (!core)
            throw StateError(QStringLiteral("no core client"));
        SessionInfo session = co_await core->login(kDesktopDeviceName, email, password, kDskPlatformTag, {}, {});
        // The session is made: the password has served and is kept nowhere any more.
        password.clear();
        if (self) {
            self->password_.clear();
            self->canSubmit_ = false;
            co_await self->armPick(std::move(session));
        }
    } catch (...) {
        failure = std::current_exception();
        reportAuthFailure(failure);
    }
    if (!self)
        co_return;
    if (failure) {
        if (std::optional<AccessHold> hold = AccessHold::fromException(failure)) {
            const auto onHold = calls_.onAccessHold;
            if (onHold)
                onHold(*hold);
            if (!self) // the hold page replaced the window
                co_return;
        } else {
            error_ = explainAuthFailure(failure);
        }
    }
    busy_ = false;
    Q_EMIT changed();
}

void DskSignInController::reportAuthFailure(const std::exception_ptr &failure)
{
    // Reporting is the home's affair: without its reporter there is nobody to tell, and no
    // failure of it may reach the user.
    const std::shared_ptr<SecurityEventReporter> reporter = installedSecurityEventReporter();
    if (!reporter)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        try {
            // The capture runs on by itself; nothing waits for it.
            QCoro::Task<void> noted = reporter->noteFailure(error, QStringLiteral("login"), kDskPlatformTag);
            Q_UNUSED(noted);
        } catch (...) {
        }
    } catch (...) {
    }
}

QCoro::Task<void> DskSignInController::armPick(SessionInfo session)
{
    // One pick only, even when a QR approval lands during a password sign-in.
    if (pending_ || arming_)
        co_return;
    arming_ = true;
    QPointer<DskSignInController> self(this);
    OvixDataSource choice = OvixDataSource::Local;
    if (auto store = calls_.sourceStore)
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

QCoro::Task<void> DskSignInController::loadCloudDays(SessionInfo session)
{
    QPointer<DskSignInController> self(this);
    auto core = calls_.core;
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

void DskSignInController::selectSource(OvixDataSource source)
{
    if (confirming_ || chosen_ == source)
        return;
    chosen_ = source;
    Q_EMIT changed();
}

QCoro::Task<void> DskSignInController::confirmPick()
{
    if (!pending_ || confirming_)
        co_return;
    confirming_ = true;
    error_.reset();
    Q_EMIT changed();

    QPointer<DskSignInController> self(this);
    const SessionInfo session = *pending_;
    const OvixDataSource chosen = chosen_;
    QPointer<DataSourceController> sources = sources_;
    const auto loggedIn = calls_.loggedIn;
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

void DskSignInController::takeRegisterPrefill(const QString &email)
{
    email_ = email;
    password_.clear();
    error_.reset();
    notice_.reset();
    canSubmit_ = false;
    Q_EMIT changed();
}

void DskSignInController::takeResetNotice(const QString &notice)
{
    if (notice.isEmpty())
        return;
    mode_ = DskAuthMode::password;
    error_.reset();
    notice_ = notice;
    password_.clear();
    canSubmit_ = false;
    Q_EMIT changed();
}

} // namespace orvane
