#pragma once

#include "core/records/auth_records.h"
#include "core/base/time_source.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// What the hosting flow does for the code step; the panel itself knows no endpoint.
struct VerifyCodeCalls
{
    std::function<QCoro::Task<AuthFlowSession>()> probeSession; // the flow's session state
    std::function<QCoro::Task<void>()> skip;                    // a released flow skips the code
    std::function<QCoro::Task<AuthFlowBegin>()> resend;         // a new code
    std::function<QCoro::Task<void>(QString code)> verify;      // fails when the code is refused
    std::function<QString(const std::exception_ptr &)> explainFailure; // explainAuthFailure when none
    // The flow's next step. Runs at most once; the panel may be deleted from here.
    std::function<void()> onAdvance;
    // The flow takes the new action number and lifetime (and hands the number back through
    // setActionId).
    std::function<void(const AuthFlowBegin &)> onResent;
};

struct VerifyCodeSetup
{
    qint64 actionId = 0;
    QString email;
    qint64 codeTtl = 0; // seconds the code lives when the panel opens
    bool polling = false;
    bool showContinue = false;
};

// The state and rules of the six-digit e-mail code step: the code's lifetime and the resend
// cool-down count down once a second, the flow's session is probed every three seconds while
// polling is on, and whichever of an accepted code, a ready session or a released flow comes
// first moves the flow on, once.
class VerifyCodeController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kCodeLength = 6;
    static constexpr qint64 kResendCooldown = 99;
    static constexpr std::chrono::milliseconds kTick{1000};
    static constexpr std::chrono::milliseconds kPollPeriod{3000};

    VerifyCodeController(VerifyCodeSetup setup, VerifyCodeCalls calls, TimerSource &timers = systemTimers(),
                         QObject *parent = nullptr);
    ~VerifyCodeController() override;

    const VerifyCodeSetup &setup() const { return setup_; }
    const QString &code() const { return code_; }
    QString codeInForce() const { return code_.trimmed(); }
    qint64 ttl() const { return ttl_; }
    qint64 cooldown() const { return cooldown_; }
    const std::optional<QString> &error() const { return error_; }
    bool busy() const { return busy_; }
    bool probing() const { return probing_; }
    bool advanced() const { return advanced_; }
    bool polling() const { return setup_.polling; }
    bool expired() const { return ttl_ < 1; }

    bool canVerify() const;
    bool canResend() const;
    bool canContinue() const { return !busy_ && !advanced_; }
    QString resendLabel() const;
    QString ttlLabel() const;

    // The input's text, as typed.
    void setCode(const QString &code);
    // The host switches polling; a change re-arms the poll.
    void setPolling(bool polling);
    // The host's action number after a resend.
    void setActionId(qint64 actionId);

    QCoro::Task<void> verify();
    QCoro::Task<void> resend();
    // One probe of the flow's session, as every poll tick runs it.
    QCoro::Task<void> probe();
    // Moves the flow on, the first time only; the "下一步" button comes here too.
    void advance();

Q_SIGNALS:
    void changed();

private:
    void armClocks();
    void armPoll();
    void tickTtl();
    void tickCooldown();
    QString explain(const std::exception_ptr &failure) const;

    VerifyCodeSetup setup_;
    VerifyCodeCalls calls_;
    std::unique_ptr<Timer> ttlTimer_;
    std::unique_ptr<Timer> coolTimer_;
    std::unique_ptr<Timer> pollTimer_;
    QString code_;
    qint64 ttl_;
    qint64 cooldown_ = kResendCooldown;
    std::optional<QString> error_;
    bool busy_ = false;
    bool probing_ = false;
    bool advanced_ = false;
};

} // namespace orvane
