#pragma once

#include "desktop/signin/flows/verify_code_controller.h"

#include <QWidget>

class QLabel;
class QStackedLayout;

namespace orvane {

class ActionIdRow;
class AuthFieldRow;
class OvixButton;
class OvixTheme;

// The step that takes the six-digit e-mail code: the notice, the code row, the lifetime or
// the expiry hint, the resend button, the action number, the error and the verify button.
class VerifyCodePanel : public QWidget
{
public:
    static constexpr int kVerifyWidth = 180;
    static constexpr int kVerifyRadius = 8;

    VerifyCodePanel(const OvixTheme &theme, VerifyCodeSetup setup, VerifyCodeCalls calls,
                    TimerSource &timers = systemTimers(), QWidget *parent = nullptr);

    VerifyCodeController &controller() { return *controller_; }
    AuthFieldRow *codeRow() const { return codeRow_; }

private:
    void render();

    VerifyCodeController *controller_;
    QLabel *notice_;
    AuthFieldRow *codeRow_;
    QLabel *ttl_;
    QLabel *expiredHint_;
    QStackedLayout *lifetimeTurns_;
    OvixButton *resend_;
    ActionIdRow *actionId_;
    QLabel *error_;
    QWidget *errorBlock_;
    OvixButton *verify_;
    OvixButton *continue_ = nullptr;
};

} // namespace orvane
