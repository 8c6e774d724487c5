#pragma once

#include "holds/access_hold.h"
#include "desktop/signin/flows/auth_flow_state.h"
#include "desktop/signin/flows/auth_flow_support.h"
#include "core/records/auth_records.h"

#include <QCoro/QCoroTask>
#include <QMetaType>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;

// What a registration that could not sign in by itself hands back to the sign-in form.
struct RegisterLoginPrefill
{
    QString email;

    bool operator==(const RegisterLoginPrefill &) const = default;
};

inline const QString kRegisterNicknameMissingText = QStringLiteral("请填写昵称");
inline const QString kRegisterSignInYourselfText = QStringLiteral("请用刚才的账号和密码登录。");
inline constexpr int kRegisterNicknameMax = 64;

// What the registration calls and hands its results to.
struct RegisterFlowCalls
{
    std::shared_ptr<CoreClient> core;
    // Makes the new session current; may fail when it could not be kept.
    std::function<QCoro::Task<void>(SessionInfo)> signedIn;
    // Told just before signedIn that the session is a fresh registration.
    std::function<void()> registered;
    std::function<void(AccessHold)> onAccessHold;
    AuthDeviceIdSource deviceId;
    // Closes the page with the e-mail for the sign-in form; false when it cannot close.
    std::function<bool(RegisterLoginPrefill)> closeWithPrefill;
};

// The registration by e-mail: the profile (nickname, e-mail, password twice, agreement), the
// e-mail code, then the completion that sets the password and signs the new account in.
class RegisterFlowController : public AuthFlowState
{
    Q_OBJECT
public:
    explicit RegisterFlowController(RegisterFlowCalls calls, QObject *parent = nullptr);

    const QString &nickname() const { return nickname_; }
    const QString &email() const { return email_; }
    const QString &password() const { return password_; }
    const QString &confirmation() const { return confirmation_; }
    bool agreed() const { return agreed_; }
    bool finishing() const { return finishing_; }

    void setNickname(const QString &text);
    void setEmail(const QString &text);
    void setPassword(const QString &text);
    void setConfirmation(const QString &text);
    void setAgreed(bool agreed);

    // Everything of the profile filled in and agreed, and not busy.
    bool profileReady() const;
    // Local checks, then the server flow begins and the code step follows. The keyboard road
    // comes here too: an empty nickname is named, an unticked agreement does nothing.
    QCoro::Task<void> begin();
    // Sets the password and hands the new session over; signs in by itself when the server
    // opened no session, and sends the user back to the sign-in form when that fails.
    QCoro::Task<void> finish();
    // What the code step calls, for this flow.
    VerifyCodeCalls verifyCalls();

private:
    QCoro::Task<std::optional<SessionInfo>> sessionAfterComplete(SessionInfo session, QString email);
    void backToLogin(const QString &email);

    RegisterFlowCalls calls_;
    QString nickname_;
    QString email_;
    QString password_;
    QString confirmation_;
    bool agreed_ = false;
    bool finishing_ = false;
};

} // namespace orvane

Q_DECLARE_METATYPE(orvane::RegisterLoginPrefill)
