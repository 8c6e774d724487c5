/*
 * Shows the password reset as one of three views, an e-mail form, a code panel or a new password
 * form, following the step of one controller. Field callbacks write into the controller, its
 * changed() signal leads to render(), and render() calls build() only when the controller's step
 * differs from the one on screen. The e-mail and both password texts live in the controller, so a
 * rebuilt step is filled from there. The widget pointers belong to the current step and are null
 * in the others.
 */
#include "desktop/signin/flows/reset_flow_page.h"

#include "ui/kit/ovix_button.h"
#include "desktop/signin/flows/auth_field_row.h"
#include "desktop/signin/flows/auth_flow_shell.h"
#include "desktop/signin/flows/signin_label.h"
#include "desktop/signin/flows/verify_code_panel.h"
#include "ui/theme/ovix_theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

// The base class takes a reference to the controller, so the controller has to exist before the
// base is constructed; this constructor makes it first and then delegates.
ResetFlowPage::ResetFlowPage(const OvixTheme &theme, ResetFlowCalls calls, const AuthFlowPageOptions &options,
                             QWidget *parent)
    : ResetFlowPage(theme, [&calls, this] {
          // A callback supplied by the caller wins. The default only stores the page pointer here:
          // the page is not constructed yet, so it must not run before construction is over.
          if (!calls.closeWithNotice)
              calls.closeWithNotice = [this](QString notice) { closeWith(notice); };
          return new ResetFlowController(std::move(calls));
      }(), options, parent)
{
}

ResetFlowPage::ResetFlowPage(const OvixTheme &theme, ResetFlowController *controller, const AuthFlowPageOptions &options,
                             QWidget *parent)
    : AuthFlowPage(theme, QStringLiteral("forgotFlowPage"), QStringLiteral("找回密码"), *controller, options, parent),
      controller_(controller)
{
    // The controller arrives without a parent; from here on the page owns it and deletes it.
    controller_->setParent(this);
    controller_->setOnLeave([this] { closeWith(QVariant()); });
    connect(controller_, &AuthFlowState::changed, this, [this] { render(); });
    // The connection reports later changes only, so the first step is drawn by hand.
    render();
}

void ResetFlowPage::build()
{
    // The old step goes at the next turn of the loop; its code panel must not poll till then.
    if (panel_)
        panel_->controller().setPolling(false);
    builtStep_ = controller_->step();
    // render() tests several of these pointers to learn what the current step has. Clearing them
    // all keeps it from touching widgets of the step being replaced.
    email_ = password_ = confirm_ = nullptr;
    error_ = nullptr;
    panel_ = nullptr;
    primary_ = backLink_ = nullptr;
    shell()->setStep(builtStep_);
    switch (builtStep_) {
    case AuthFlowState::kFormStep:
        shell()->setBody(emailBody());
        shell()->setBottomBar(bottomBar(primary_, backLink_, QStringLiteral("返回登录"), true));
        break;
    case AuthFlowState::kCodeStep:
        // The panel brings its own buttons and its own controller, so this step has no bottom bar,
        // and error_, primary_ and backLink_ stay null.
        panel_ = new VerifyCodePanel(theme(), controller_->verifySetup(controller_->email()),
                                     controller_->verifyCalls(), timers());
        shell()->setBody(panel_);
        shell()->setBottomBar(nullptr);
        break;
    // Every step other than the form and the code lands here. render() splits the steps the same
    // way, so its last branch can rely on both password fields.
    default:
        shell()->setBody(passwordBody());
        shell()->setBottomBar(bottomBar(primary_, backLink_, QStringLiteral("返回上一步"), true));
        break;
    }
}

QWidget *ResetFlowPage::emailBody()
{
    auto *body = new QWidget;
    auto *items = new QVBoxLayout(body);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(0);
    AuthFieldSpec spec =
        authEmailFieldSpec([this](const QString &t) { controller_->setEmail(t); }, AuthInputAction::done);
    spec.onSubmitted = [this](const QString &) { controller_->begin(); };
    email_ = new AuthFieldRow(theme(), spec, body);
    // Coming back to this step builds a new field, so the address typed earlier is put back from
    // the controller.
    email_->setText(controller_->email());
    items->addWidget(email_);
    error_ = errorLine(body);
    items->addWidget(signinSpaced(error_, 12));
    items->addStretch(1);
    return body;
}

QWidget *ResetFlowPage::passwordBody()
{
    auto *body = new QWidget;
    auto *items = new QVBoxLayout(body);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(0);
    AuthFieldSpec first;
    first.key = QStringLiteral("authFieldRowPassword");
    first.label = QStringLiteral("新密码");
    first.hint = QStringLiteral("请填写新密码");
    first.obscure = true;
    first.sensitive = true;
    first.textInputAction = AuthInputAction::next;
    first.onChanged = [this](const QString &t) { controller_->setNewPassword(t); };
    password_ = new AuthFieldRow(theme(), first, body);
    // The callback is already in place when the stored text is set, so the controller may hear its
    // own value again during the build.
    password_->setText(controller_->newPassword());
    AuthFieldSpec second;
    second.key = QStringLiteral("authFieldRowPasswordConfirm");
    second.label = QStringLiteral("确认");
    second.hint = QStringLiteral("再次填写新密码");
    second.obscure = true;
    second.sensitive = true;
    second.textInputAction = AuthInputAction::done;
    second.onChanged = [this](const QString &t) { controller_->setConfirmation(t); };
    second.onSubmitted = [this](const QString &) { controller_->finish(); };
    confirm_ = new AuthFieldRow(theme(), second, body);
    confirm_->setText(controller_->confirmation());
    items->addWidget(password_);
    items->addWidget(confirm_);
    items->addSpacing(8);
    items->addWidget(policyHint(body));
    error_ = errorLine(body);
    items->addWidget(signinSpaced(error_, 12));
    items->addStretch(1);
    return body;
}

void ResetFlowPage::render()
{
    // Filling the new step's fields reports them back; the step is rendered once it is built.
    if (building_)
        return;
    ResetFlowController &c = *controller_;
    if (builtStep_ != c.step()) {
        // builtStep_ already holds the new step while its widgets are still being made. A nested
        // render() would skip the build and go straight to the step's branch, where for example
        // confirm_ is still null when the first password is filled in.
        building_ = true;
        build();
        building_ = false;
    }
    const bool busy = c.busy();
    if (error_)
        showError(error_, c.error());
    if (c.step() == AuthFlowState::kFormStep) {
        // The field is written only when it differs from the controller, so a render in which both
        // agree leaves the text being edited alone.
        if (email_->text() != c.email())
            email_->setText(c.email());
        primary_->setText(QStringLiteral("发送验证码"));
        primary_->setAccessibleName(QStringLiteral("发送验证码"));
        // The cast gives both arms of the choice one type; nullptr becomes an empty function,
        // which leaves the button without an action until the address is ready.
        primary_->setAction(c.emailReady() ? std::function<void()>([this] { controller_->begin(); }) : nullptr);
    } else if (c.step() == AuthFlowState::kCodeStep) {
        // After a resend the number changes in this page's controller first; this hands it on to
        // the panel's controller, which redraws itself.
        if (panel_ && panel_->controller().setup().actionId != c.actionId())
            panel_->controller().setActionId(c.actionId());
    } else {
        if (password_->text() != c.newPassword())
            password_->setText(c.newPassword());
        if (confirm_->text() != c.confirmation())
            confirm_->setText(c.confirmation());
        primary_->setText(QStringLiteral("完成"));
        primary_->setAccessibleName(QStringLiteral("完成"));
        primary_->setAction(c.passwordReady() ? std::function<void()>([this] { controller_->finish(); }) : nullptr);
    }
    if (primary_)
        primary_->setBusy(busy);
    // While the controller is busy the link has no action, so it cannot change the step under a
    // running call.
    if (backLink_)
        backLink_->setAction(busy ? nullptr : std::function<void()>([this] { controller_->back(); }));
}

} // namespace orvane
