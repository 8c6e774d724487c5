#pragma once

#include "desktop/signin/flows/auth_flow_page.h"
#include "desktop/signin/flows/register_flow_controller.h"

class QAbstractButton;
class QLabel;

namespace orvane {

class AuthFieldRow;
class VerifyCodePanel;

// The registration page: renders its controller's step and forwards input. Closes with a
// RegisterLoginPrefill when the user must sign in by hand, or without a result.
class RegisterFlowPage : public AuthFlowPage
{
public:
    RegisterFlowPage(const OvixTheme &theme, RegisterFlowCalls calls, const AuthFlowPageOptions &options,
                     QWidget *parent = nullptr);

    RegisterFlowController &controller() { return *controller_; }
    VerifyCodePanel *codePanel() const { return panel_; }

private:
    RegisterFlowPage(const OvixTheme &theme, RegisterFlowController *controller, const AuthFlowPageOptions &options,
                     QWidget *parent);
    void build();
    QWidget *profileBody();
    QWidget *agreement(QWidget *parent);
    QWidget *verifyBody();
    QWidget *finishBody();
    void render();

    RegisterFlowController *controller_;
    int builtStep_ = -1;
    bool building_ = false;
    AuthFieldRow *rows_[4] = {};
    QAbstractButton *agree_ = nullptr;
    QWidget *agreeRow_ = nullptr;
    QLabel *error_ = nullptr;
    QLabel *finishText_ = nullptr;
    QWidget *finishCheck_ = nullptr;
    VerifyCodePanel *panel_ = nullptr;
    OvixButton *primary_ = nullptr;
    OvixButton *backLink_ = nullptr;
};

} // namespace orvane
