#pragma once

#include "core/base/time_source.h"
#include "core/records/auth_records.h"
#include "holds/access_hold.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;

enum class LoginAuthMode { qr = 0, login = 1 };

inline const QString kLoginReleaseGaveUpText = QStringLiteral("未放行，请重新发送或联系管理员");

// What the sign-in page signs in with and whom it tells.
struct LoginPageArgs
{
    std::shared_ptr<CoreClient> core;
    // Makes the session current (the home then replaces the page); fails when it could not.
    std::function<QCoro::Task<void>(SessionInfo)> loggedIn;
    // Handed to the registration flow: the next sign-in came from a registration.
    std::function<void()> registered;
    // A ban or lock answer; none shows it as an error line instead.
    std::function<void(AccessHold)> onAccessHold;
    QString prefillEmail;
    // This installation's stable device id ("" when none); the program's when none.
    std::function<QCoro::Task<QString>()> deviceId;
    // The resend countdown and the release poll; the system's when none.
    TimerSource *timers = nullptr;
};

// The state and rules of the phone sign-in page: e-mail and password sign-in, the server's
// device verification with its resend countdown, and the poll that notices an administrator's
// release of the device. Owned by its page; answers that arrive after it is gone are dropped.
class LoginPageController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kResendSeconds = 99;
    static constexpr int kPollAttempts = 40;
    static constexpr std::chrono::milliseconds kPollInterval{3000};
    static constexpr std::chrono::milliseconds kPollIntervalMax{24000};
    static constexpr int kCodeLength = 6;

    explicit LoginPageController(LoginPageArgs args, QObject *parent = nullptr);
    ~LoginPageController() override;

    LoginAuthMode mode() const { return mode_; }
    bool busy() const { return busy_; }
    bool ready() const { return ready_; }
    const std::optional<QString> &error() const { return error_; }
    const std::optional<QString> &info() const { return info_; }
    const QString &email() const { return email_; }
    const QString &password() const { return password_; }
    const QString &code() const { return code_; }
    bool verifying() const { return verifying_; }
    int resendCountdown() const { return countdown_; }
    int pollAttempts() const { return pollAttempts_; }
    bool pollInFlight() const { return pollInFlight_; }
    std::chrono::milliseconds pollInterval() const { return pollInterval_; }
    const std::optional<qint64> &pollActionId() const { return pollActionId_; }

    bool fieldsReadyForMode() const;
    bool primaryEnabled() const { return mode_ == LoginAuthMode::login && !busy_ && ready_; }
    bool showEmptyCredentialHint() const;
    QString resendLabel() const;
    bool resendEnabled() const { return countdown_ < 1 && !busy_; }

    void setMode(LoginAuthMode mode);
    // Editing the e-mail cancels a running device verification.
    void setEmail(const QString &text);
    void setPassword(const QString &text);
    void setCode(const QString &text);

    // The primary button: the sign-in with the typed code.
    QCoro::Task<void> login() { return submitLogin(true); }
    // The "done" key of the password and code fields.
    void submitPrimary();
    QCoro::Task<void> submitLogin(bool withCode, bool fromRelease = false);
    void resendDeviceCode();

    // What the registration and password-reset flows bring back.
    void takeRegisterPrefill(const QString &email);
    void takeForgotNotice(const QString &notice);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> request);
    QCoro::Task<void> signInRequest(QString email, QString password, QString code);
    void fail(const QString &text);
    void validate();
    void reportAuth(const std::exception_ptr &failure);

    void armResendCooldown();
    void tickResend();
    void stopResend();

    void startReleasePoll(qint64 actionId);
    void scheduleReleasePoll(bool immediate);
    QCoro::Task<void> pollRelease(quint64 generation);
    void armPollTimer(std::chrono::milliseconds delay, quint64 generation);
    void giveUpReleasePoll();
    void stopReleasePoll();

    TimerSource &timers() const;

    LoginPageArgs args_;
    LoginAuthMode mode_ = LoginAuthMode::login;
    bool busy_ = false;
    bool ready_ = false;
    std::optional<QString> error_;
    std::optional<QString> info_;
    QString email_;
    QString password_;
    QString code_;
    bool verifying_ = false;
    int countdown_ = 0;
    std::unique_ptr<Timer> countdownTimer_;
    std::unique_ptr<Timer> pollTimer_;
    std::optional<qint64> pollActionId_;
    int pollAttempts_ = 0;
    quint64 pollGeneration_ = 0;
    bool pollInFlight_ = false;
    std::chrono::milliseconds pollInterval_ = kPollInterval;
    std::optional<qint64> pendingActionId_;
};

} // namespace orvane
