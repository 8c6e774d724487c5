#pragma once

#include "holds/access_hold.h"
#include "core/records/auth_records.h"
#include "im/read/data_source.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
class DataSourceController;
class DataSourceStore;

enum class DskAuthMode { qr, password };

inline const QString kDskPlatformTag = QStringLiteral("windows");

// What the desktop sign-in window signs in with and hands its result to.
struct DskSignInCalls
{
    std::shared_ptr<CoreClient> core;
    // Makes the session current; a failure leaves the pick open for another try.
    std::function<QCoro::Task<void>(SessionInfo)> loggedIn;
    std::function<void(AccessHold)> onAccessHold;
    DataSourceController *sources = nullptr;
    // Where the pick reads an account's earlier choice; none preselects the local option.
    std::shared_ptr<DataSourceStore> sourceStore;
};

// The sign-in window's state and rules: QR or password mode, the password sign-in, the
// data-source pick that follows any accepted sign-in, and the hand-over of the session. Its
// lifetime is the window's: results that arrive after it is gone are dropped.
class DskSignInController : public QObject
{
    Q_OBJECT
public:
    explicit DskSignInController(DskSignInCalls calls, QObject *parent = nullptr);

    DskAuthMode mode() const { return mode_; }
    const QString &email() const { return email_; }
    const QString &password() const { return password_; }
    bool busy() const { return busy_; }
    bool canSubmit() const { return canSubmit_; }
    bool arming() const { return arming_; }
    bool confirming() const { return confirming_; }
    const std::optional<QString> &error() const { return error_; }
    const std::optional<QString> &notice() const { return notice_; }
    const std::optional<SessionInfo> &pending() const { return pending_; }
    OvixDataSource chosen() const { return chosen_; }
    const std::optional<int> &cloudDays() const { return cloudDays_; }

    bool primaryEnabled() const { return canSubmit_ && !busy_; }
    bool showEmptyCredentialHint() const;

    // Ignored while busy or when already in that mode; a switch keeps only the e-mail.
    void setMode(DskAuthMode mode);
    void setEmail(const QString &text);
    void setPassword(const QString &text);

    // The password sign-in: local checks first, then the server; a ban or lock answer goes to
    // onAccessHold, any other failure to the error line.
    QCoro::Task<void> login();
    // A session the server accepted (password or QR road): shows the pick once.
    QCoro::Task<void> armPick(SessionInfo session);
    // An option of the pick; ignored while confirming.
    void selectSource(OvixDataSource source);
    // Binds and stores the choice, then hands the session over. Any failure on the way ends
    // the confirming state with the error text so the user can try again.
    QCoro::Task<void> confirmPick();

    // What the later flows bring back: a registration's e-mail, or a reset's notice.
    void takeRegisterPrefill(const QString &email);
    void takeResetNotice(const QString &notice);

Q_SIGNALS:
    void changed();

private:
    void fail(const QString &text);
    static void reportAuthFailure(const std::exception_ptr &failure);
    void updateCanSubmit();
    QCoro::Task<void> loadCloudDays(SessionInfo session);

    DskSignInCalls calls_;
    QPointer<DataSourceController> sources_;
    DskAuthMode mode_ = DskAuthMode::qr;
    QString email_;
    QString password_;
    bool busy_ = false;
    bool canSubmit_ = false;
    bool arming_ = false;
    bool confirming_ = false;
    std::optional<QString> error_;
    std::optional<QString> notice_;
    std::optional<SessionInfo> pending_;
    OvixDataSource chosen_ = OvixDataSource::Local;
    std::optional<int> cloudDays_;
};

} // namespace orvane
