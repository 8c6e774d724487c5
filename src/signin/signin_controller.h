#pragma once

#include "core/base/time_source.h"
#include "core/records/auth_records.h"
#include "holds/access_hold.h"
#include "im/read/data_source.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
class DataSourceController;
class DataSourceStore;

enum class SignInMode { qr, password };

inline const QString kLoginReleaseGaveUpText = QStringLiteral("未放行，请重新发送或联系管理员");

// What a sign-in window signs in with and whom it tells.
struct SignInArgs
{
    std::shared_ptr<CoreClient> core;
    // Makes the session current (the home then replaces the window); fails when it could not.
    std::function<QCoro::Task<void>(SessionInfo)> loggedIn;
    // Handed to the registration flow: the next sign-in came from a registration.
    std::function<void()> registered;
    // A ban or lock answer; none shows it as an error line instead.
    std::function<void(AccessHold)> onAccessHold;
    QString prefillEmail;
    // This installation's stable device id; the program's when none. An empty id refuses the
    // sign-in: the server could not tell this device from any other.
    std::function<QCoro::Task<QString>()> deviceId;
    // The resend countdown and the release poll; the system's when none.
    TimerSource *timers = nullptr;
    SignInMode startMode = SignInMode::password;
    // The desktop's last step: an accepted session waits for the data-source pick, which binds
    // and stores the choice in `sources` before the session is handed over.
    bool pickSource = false;
    DataSourceController *sources = nullptr;
    // Where the pick reads an account's earlier choice; none preselects the local option.
    std::shared_ptr<DataSourceStore> sourceStore;
};

// The state and rules of every sign-in window (the desktop window, the phone page and the
// legacy card): QR or password mode, the password sign-in with this device's id, the server's
// device verification with its resend countdown and the poll that notices an administrator's
// release, holds and failure texts, and, where the face asks for it, the data-source pick that
// follows an accepted sign-in. Owned by its window; answers that arrive after it is gone are
// dropped.
class SignInController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kResendSeconds = 99;
    static constexpr int kPollAttempts = 40;
    static constexpr std::chrono::milliseconds kPollInterval{3000};
    static constexpr std::chrono::milliseconds kPollIntervalMax{24000};
    static constexpr int kCodeLength = 6;

    explicit SignInController(SignInArgs args, QObject *parent = nullptr);
    ~SignInController() override;

    SignInMode mode() const { return mode_; }
    bool busy() const { return busy_; }
    // The fields hold what the primary button needs: six characters of code while verifying,
    // otherwise an e-mail and a password.
    bool ready() const { return ready_; }
    const std::optional<QString> &error() const { return error_; }
    const std::optional<QString> &notice() const { return notice_; }
    const QString &email() const { return email_; }
    const QString &password() const { return password_; }
    const QString &code() const { return code_; }

    bool verifying() const { return verifying_; }
    int resendCountdown() const { return countdown_; }
    QString resendLabel() const;
    bool resendEnabled() const { return countdown_ < 1 && !busy_; }
    int pollAttempts() const { return pollAttempts_; }
    bool pollInFlight() const { return pollInFlight_; }
    std::chrono::milliseconds pollInterval() const { return pollInterval_; }
    const std::optional<qint64> &pollActionId() const { return pollActionId_; }

    bool arming() const { return arming_; }
    bool confirming() const { return confirming_; }
    const std::optional<SessionInfo> &pending() const { return pending_; }
    OvixDataSource chosen() const { return chosen_; }
    const std::optional<int> &cloudDays() const { return cloudDays_; }

    bool primaryEnabled() const { return mode_ == SignInMode::password && !busy_ && ready_; }
    bool showEmptyCredentialHint() const;

    // Ignored while busy or when already in that mode; a switch keeps only the e-mail and ends
    // a running device verification.
    void setMode(SignInMode mode);
    // Editing the e-mail ends a running device verification: another address is another sign-in.
    void setEmail(const QString &text);
    void setPassword(const QString &text);
    void setCode(const QString &text);

    // The primary button: the sign-in with the typed code.
    QCoro::Task<void> login() { return submitLogin(true); }
    // The "done" key of the password and code fields.
    void submitPrimary();
    QCoro::Task<void> submitLogin(bool withCode, bool fromRelease = false);
    // The same sign-in without a code: the server mails a new one.
    void resendDeviceCode();

    // A session the QR view saw approved: the pick, or straight to the home.
    QCoro::Task<void> acceptQrSession(SessionInfo session);
    // A session the server accepted: shows the pick once.
    QCoro::Task<void> armPick(SessionInfo session);
    // An option of the pick; ignored while confirming.
    void selectSource(OvixDataSource source);
    // Binds and stores the choice, then hands the session over. Any failure on the way ends
    // the confirming state with the error text so the user can try again.
    QCoro::Task<void> confirmPick();

    // What the registration and password-reset flows bring back.
    void takeRegisterPrefill(const QString &email);
    void takeResetNotice(const QString &notice);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> request);
    QCoro::Task<void> signInRequest(QString email, QString password, QString code);
    void fail(const QString &text);
    void validate();
    void endVerification();
    static void reportAuth(const std::exception_ptr &failure);
    QCoro::Task<void> loadCloudDays(SessionInfo session);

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

    SignInArgs args_;
    QPointer<DataSourceController> sources_;
    SignInMode mode_ = SignInMode::password;
    bool busy_ = false;
    bool ready_ = false;
    std::optional<QString> error_;
    std::optional<QString> notice_;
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

    bool arming_ = false;
    bool confirming_ = false;
    std::optional<SessionInfo> pending_;
    OvixDataSource chosen_ = OvixDataSource::Local;
    std::optional<int> cloudDays_;
};

} // namespace orvane
