// The device-verification side of the sign-in controller: the resend countdown and the poll
// that notices an administrator's release of the device.
#include "signin/signin_controller.h"

#include "core/api/core_client.h"

#include <algorithm>

namespace orvane {

void SignInController::armResendCooldown()
{
    countdownTimer_.reset();
    countdown_ = kResendSeconds;
    countdownTimer_ = timers().createTimer([this] { tickResend(); });
    countdownTimer_->start(std::chrono::seconds(1));
    Q_EMIT changed();
}

void SignInController::tickResend()
{
    --countdown_;
    if (countdown_ <= 0) {
        countdown_ = 0;
        // Forgotten later: this runs inside the timer's own callback.
        countdownTimer_->stop();
    } else {
        countdownTimer_->start(std::chrono::seconds(1));
    }
    Q_EMIT changed();
}

void SignInController::stopResend()
{
    countdownTimer_.reset();
    countdown_ = 0;
}

void SignInController::resendDeviceCode()
{
    if (countdown_ < 1 && !busy_)
        submitLogin(false);
}

void SignInController::startReleasePoll(qint64 actionId)
{
    stopReleasePoll();
    pollActionId_ = actionId;
    pollAttempts_ = 0;
    pollInterval_ = kPollInterval;
    // No number, or a number no flow can have: nothing to ask about.
    if (actionId > 0)
        scheduleReleasePoll(true);
}

void SignInController::scheduleReleasePoll(bool immediate)
{
    pollTimer_.reset();
    const quint64 generation = pollGeneration_;
    if (immediate)
        pollRelease(generation);
    else
        armPollTimer(pollInterval_, generation);
}

void SignInController::armPollTimer(std::chrono::milliseconds delay, quint64 generation)
{
    // Both timer kinds keep a callback alive while it runs, so a poll may replace the timer
    // that started it.
    pollTimer_ = timers().createTimer([this, generation] { pollRelease(generation); });
    pollTimer_->start(delay);
}

QCoro::Task<void> SignInController::pollRelease(quint64 generation)
{
    if (generation != pollGeneration_ || !verifying_ || pollInFlight_)
        co_return;
    if (busy_) {
        armPollTimer(kPollInterval, generation);
        co_return;
    }
    if (pollAttempts_ >= kPollAttempts) {
        giveUpReleasePoll();
        co_return;
    }
    if (!pollActionId_ || !args_.core)
        co_return;
    ++pollAttempts_;
    pollInFlight_ = true;
    QPointer<SignInController> self(this);
    const auto core = args_.core;
    const qint64 actionId = *pollActionId_;
    bool released = false;
    bool answered = false;
    try {
        released = (co_await core->loginDeviceSession(actionId)).ready();
        answered = true;
    } catch (...) {
    }
    // Only the current poll owns the in-flight mark: a stopped one leaves it to its successor.
    if (!self || generation != self->pollGeneration_)
        co_return;
    pollInFlight_ = false;
    if (!verifying_)
        co_return;
    if (answered)
        pollInterval_ = kPollInterval;
    else
        pollInterval_ = std::clamp(pollInterval_ * 2, std::chrono::milliseconds(1), kPollIntervalMax);
    if (released) {
        stopReleasePoll();
        submitLogin(false, true);
    } else if (pollAttempts_ < kPollAttempts) {
        scheduleReleasePoll(false);
    } else {
        giveUpReleasePoll();
    }
}

void SignInController::giveUpReleasePoll()
{
    stopReleasePoll();
    error_ = kLoginReleaseGaveUpText;
    notice_.reset();
    Q_EMIT changed();
}

void SignInController::stopReleasePoll()
{
    ++pollGeneration_;
    pollTimer_.reset();
    pollInFlight_ = false;
}

} // namespace orvane
