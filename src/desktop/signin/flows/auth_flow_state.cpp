/*
 * Moves a sign-in flow through its form, code and last steps and announces each move through
 * changed(). A subclass hands began() the server's flow, which opens the code step; advance() then
 * goes to the last step and back() retraces one step at a time. The returning flag, set on leaving
 * the last step backwards and cleared by began(), decides whether the code step polls.
 */
#include "desktop/signin/flows/auth_flow_state.h"

namespace orvane {

VerifyCodeSetup AuthFlowState::verifySetup(const QString &email) const
{
    VerifyCodeSetup setup;
    setup.actionId = actionId_;
    setup.email = email.trimmed();
    setup.codeTtl = codeTtl_;
    setup.polling = !returning_;
    setup.showContinue = returning_ && verified_;
    return setup;
}

void AuthFlowState::advance()
{
    // The code panel and its poll may both report; only the first counts.
    if (step_ == kLastStep)
        return;
    step_ = kLastStep;
    verified_ = true;
    error_.reset();
    Q_EMIT changed();
}

void AuthFlowState::back()
{
    if (busy_)
        return;
    if (step_ == kFormStep) {
        leave();
        return;
    }
    if (step_ == kLastStep)
        returning_ = true;
    --step_;
    error_.reset();
    Q_EMIT changed();
}

bool AuthFlowState::allowWindowBack()
{
    if (step_ == kFormStep)
        return true;
    // While busy, back() does nothing, yet the answer is still false: the page stays open until
    // the call is done.
    back();
    return false;
}

void AuthFlowState::takeResent(const AuthFlowBegin &begin)
{
    actionId_ = begin.actionId;
    codeTtl_ = begin.codeExpiresIn;
    Q_EMIT changed();
}

void AuthFlowState::setBusy(bool busy)
{
    if (busy_ == busy)
        return;
    busy_ = busy;
    Q_EMIT changed();
}

void AuthFlowState::fail(const QString &text)
{
    error_ = text;
    Q_EMIT changed();
}

// Emits nothing, unlike fail(), so a view learns of it only with the next changed().
void AuthFlowState::clearError()
{
    error_.reset();
}

void AuthFlowState::began(const QString &deviceId, const AuthFlowBegin &begin)
{
    deviceId_ = deviceId;
    actionId_ = begin.actionId;
    codeTtl_ = begin.codeExpiresIn;
    step_ = kCodeStep;
    returning_ = false;
    Q_EMIT changed();
}

void AuthFlowState::leave()
{
    if (leave_)
        leave_();
}

} // namespace orvane

#include "moc_auth_flow_state.cpp"
