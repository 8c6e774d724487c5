#pragma once

#include "desktop/signin/flows/auth_flow_page.h"
#include "desktop/signin/flows/reset_flow_controller.h"

class QLabel;

namespace orvane {

class AuthFieldRow;
class VerifyCodePanel;

// The password-reset page: renders its controller's step and forwards input. Closes with the
// notice text for the sign-in form, or without a result.
class ResetFlowPage : public AuthFlowPage
{
public:
    ResetFlowPage(const OvixTheme &theme, ResetFlowCalls calls, const AuthFlowPageOptions &options,
                  QWidget *parent = nullptr);

    ResetFlowController &controller() { return *controller_; }
    VerifyCodePanel *codePanel() const { return panel_; }

private:
    ResetFlowPage(const OvixTheme &theme, ResetFlowController *controller, const AuthFlowPageOptions &options,
                  QWidget *parent);
    void build();
    QWidget *emailBody();
    QWidget *passwordBody();
    void render();

    ResetFlowController *controller_;
    int builtStep_ = -1;
    bool building_ = false;
    AuthFieldRow *email_ = nullptr;
    AuthFieldRow *password_ = nullptr;
    AuthFieldRow *confirm_ = nullptr;
    QLabel *error_ = nullptr;
    VerifyCodePanel *panel_ = nullptr;
    OvixButton *primary_ = nullptr;
    OvixButton *backLink_ = nullptr;
};

} // namespace orvane
