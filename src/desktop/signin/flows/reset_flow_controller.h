#pragma once

#include "holds/access_hold.h"
#include "desktop/signin/flows/auth_flow_state.h"
#include "desktop/signin/flows/auth_flow_support.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>

namespace orvane {

class CoreClient;

inline const QString kResetDoneText = QStringLiteral("密码已重置。已下线所有设备，请用新密码登录。");
inline const QString kResetNotDoneText = QStringLiteral("密码没有重置。请再试一次。");

// What the password reset calls and hands its result to.
struct ResetFlowCalls
{
    std::shared_ptr<CoreClient> core;
    std::function<void(AccessHold)> onAccessHold;
    AuthDeviceIdSource deviceId;
    // Closes the page with the notice the sign-in form shows.
    std::function<void(QString)> closeWithNotice;
};

// The password reset by e-mail: the address, the e-mail code, the new password. It never signs
// in: the server signs the account out everywhere and the user signs in again.
class ResetFlowController : public AuthFlowState
{
    Q_OBJECT
public:
    explicit ResetFlowController(ResetFlowCalls calls, QObject *parent = nullptr);

    const QString &email() const { return email_; }
    const QString &newPassword() const { return newPassword_; }
    const QString &confirmation() const { return confirmation_; }

    void setEmail(const QString &text);
    void setNewPassword(const QString &text);
    void setConfirmation(const QString &text);

    bool emailReady() const { return !email_.trimmed().isEmpty() && !busy(); }
    bool passwordReady() const { return !newPassword_.isEmpty() && !confirmation_.isEmpty() && !busy(); }

    // Checks the address, then the server sends the code and the code step follows.
    QCoro::Task<void> begin();
    // Checks the new password (a refused one counts as a weak-password attempt), then resets.
    QCoro::Task<void> finish();
    VerifyCodeCalls verifyCalls();

private:
    ResetFlowCalls calls_;
    QString email_;
    QString newPassword_;
    QString confirmation_;
};

} // namespace orvane
