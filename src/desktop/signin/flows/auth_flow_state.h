#pragma once

#include "desktop/signin/flows/verify_code_controller.h"
#include "core/records/auth_records.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

// The three steps shared by the registration and the password reset: the form, the e-mail
// code, the last step. Holds the server flow's action number, the code's lifetime and the
// device id of the first begin, and the rules for moving between the steps.
class AuthFlowState : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFormStep = 0;
    static constexpr int kCodeStep = 1;
    static constexpr int kLastStep = 2;

    explicit AuthFlowState(QObject *parent = nullptr) : QObject(parent) {}

    int step() const { return step_; }
    bool busy() const { return busy_; }
    bool verified() const { return verified_; }
    // The user came back from the last step to the code step.
    bool returning() const { return returning_; }
    const std::optional<QString> &error() const { return error_; }
    qint64 actionId() const { return actionId_; }
    qint64 codeTtl() const { return codeTtl_; }
    const QString &deviceId() const { return deviceId_; }

    // The code step polls unless the user came back to it; then it offers "下一步" instead,
    // once the code was accepted.
    VerifyCodeSetup verifySetup(const QString &email) const;
    // The code step moved the flow on (also "下一步" after coming back: no server call).
    void advance();
    // Back a step; at the form the page closes without a result. Ignored while busy.
    void back();
    // The window system's back (Esc): it may close the page only at the form step; at a later
    // step it goes back a step instead and the page stays.
    bool allowWindowBack();
    // A resent code starts a new server flow.
    void takeResent(const AuthFlowBegin &begin);

    // Closes the page without a result.
    void setOnLeave(std::function<void()> leave) { leave_ = std::move(leave); }

Q_SIGNALS:
    void changed();

protected:
    void setBusy(bool busy);
    void fail(const QString &text);
    void clearError();
    // The server flow began: its number and lifetime, the device id it began with; the code step.
    void began(const QString &deviceId, const AuthFlowBegin &begin);
    void leave();

private:
    int step_ = kFormStep;
    bool busy_ = false;
    bool verified_ = false;
    bool returning_ = false;
    std::optional<QString> error_;
    qint64 actionId_ = 0;
    qint64 codeTtl_ = 0;
    QString deviceId_;
    std::function<void()> leave_;
};

} // namespace orvane
