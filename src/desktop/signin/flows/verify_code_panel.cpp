/*
 * Lays out the code step once and then redraws it from its controller. Typing goes to setCode(),
 * the buttons call resend(), verify() and advance(), and each changed() signal runs render(),
 * which copies the whole state into the widgets. The panel decides nothing itself: whether a
 * button has an action comes from the controller's can...() methods.
 */
#include "desktop/signin/flows/verify_code_panel.h"

#include "ui/kit/ovix_button.h"
#include "desktop/signin/flows/action_id_row.h"
#include "desktop/signin/flows/auth_field_row.h"
#include "desktop/signin/flows/auth_text_button.h"
#include "desktop/signin/flows/signin_label.h"
#include "desktop/signin/flows/verify_code_labels.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvane {

VerifyCodePanel::VerifyCodePanel(const OvixTheme &theme, VerifyCodeSetup setup, VerifyCodeCalls calls,
                                 TimerSource &timers, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("verifyCodePanel"));
    const SkinPalette &colours = theme.colours();
    // Read before setup is moved into the controller, which leaves the local value unusable.
    const bool showContinue = setup.showContinue;
    // As a child of the panel the controller is deleted with it, which also ends its timers.
    controller_ = new VerifyCodeController(std::move(setup), std::move(calls), timers, this);

    auto *items = new QVBoxLayout(this);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(0);

    const QFont small = theme.font(OvixTextRole::bodySmall);
    QFont small12 = small;
    small12.setPixelSize(12);

    items->addSpacing(24);
    notice_ = signinLabel(small, colours.textSecondary, QStringLiteral("codeSentNotice"), this);
    items->addWidget(notice_);

    AuthFieldSpec code;
    code.key = QStringLiteral("authFieldRowVerifyCode");
    code.label = QStringLiteral("验证码");
    code.hint = QStringLiteral("6 位验证码");
    code.keyboardType = AuthKeyboard::number;
    code.maxLength = VerifyCodeController::kCodeLength;
    code.textInputAction = AuthInputAction::done;
    // The filter keeps letters out and maxLength stops at six, so a full field is a code of the
    // right length.
    code.inputFormatters = {digitsOnlyInputFilter()};
    code.onChanged = [this](const QString &text) { controller_->setCode(text); };
    code.onSubmitted = [this](const QString &) {
        // Enter works under the same condition as the button. The returned task is dropped; the
        // coroutine carries on without it.
        if (controller_->canVerify())
            controller_->verify();
    };
    codeRow_ = new AuthFieldRow(theme, std::move(code), this);
    items->addWidget(codeRow_);

    // The lifetime and the expiry hint take turns in one place.
    auto *lifetime = new QWidget(this);
    // The stack is sized for the larger of its two labels, so the rows below do not jump when the
    // code expires.
    lifetimeTurns_ = new QStackedLayout(lifetime);
    ttl_ = signinLabel(small12, colours.textSecondary, QStringLiteral("authCodeTtl"), lifetime);
    expiredHint_ = signinLabel(small, OvixColors::danger(), QStringLiteral("codeExpiredHint"), lifetime);
    expiredHint_->setText(QStringLiteral("验证码已过期，请重新发送"));
    lifetimeTurns_->addWidget(ttl_);
    lifetimeTurns_->addWidget(expiredHint_);
    items->addSpacing(8);
    items->addWidget(lifetime);

    // The text stays empty here because render() sets it, with or without the countdown.
    resend_ = authTextButton(theme, QString(), QStringLiteral("authResendCodeButton"), this);
    items->addWidget(resend_, 0, Qt::AlignRight);

    items->addSpacing(8);
    actionId_ = new ActionIdRow(theme, controller_->setup().actionId, this);
    items->addWidget(actionId_);

    // Made without a parent, since the spacing box takes it over on the next line.
    error_ = signinLabel(small, OvixColors::danger(), QStringLiteral("authFlowError"));
    errorBlock_ = signinSpaced(error_, 12);
    items->addWidget(errorBlock_);

    items->addSpacing(16);
    OvixButtonLook look{OvixButtonVariant::filled, OvixButtonSize::medium};
    look.width = kVerifyWidth;
    look.cornerRadius = kVerifyRadius;
    verify_ = new OvixButton(theme, QStringLiteral("验证"), look, defaultMotionGate(), this);
    verify_->setKey(QStringLiteral("authVerifyCodeButton"));
    items->addWidget(verify_, 0, Qt::AlignHCenter);

    // Without this button continue_ stays null, which render() checks.
    if (showContinue) {
        items->addSpacing(8);
        continue_ = authTextButton(theme, QStringLiteral("下一步"), QStringLiteral("authVerifyContinue"), this);
        items->addWidget(continue_, 0, Qt::AlignHCenter);
    }

    connect(controller_, &VerifyCodeController::changed, this, [this] { render(); });
    // Fills the widgets for the first time; the controller's first signal would otherwise come
    // only with the first tick, a second later.
    render();
}

void VerifyCodePanel::render()
{
    const VerifyCodeController &c = *controller_;
    notice_->setText(verifyCodeSentNotice(c.setup().email));
    // This also empties the field after a successful resend, when the controller has cleared the
    // code.
    codeRow_->setText(c.code());
    ttl_->setText(c.ttlLabel());
    // With 1 second left the countdown is still shown; at 0 the expiry hint takes its place.
    lifetimeTurns_->setCurrentWidget(c.expired() ? expiredHint_ : ttl_);
    const QString resendLabel = c.resendLabel();
    resend_->setText(resendLabel);
    // The accessible name follows the visible text, so it carries the countdown too.
    resend_->setAccessibleName(resendLabel);
    // The action is set anew on each render, so the button loses it as soon as a call starts or
    // the wait begins.
    if (c.canResend())
        resend_->setAction([this] { controller_->resend(); });
    else
        resend_->setAction({});
    if (actionId_->actionId() != c.setup().actionId)
        actionId_->setActionId(c.setup().actionId);
    errorBlock_->setVisible(c.error().has_value());
    error_->setText(c.error().value_or(QString()));
    // One busy flag covers both calls, so this button also shows as busy during a resend.
    verify_->setBusy(c.busy());
    if (c.canVerify())
        verify_->setAction([this] { controller_->verify(); });
    else
        verify_->setAction({});
    if (continue_) {
        if (c.canContinue())
            continue_->setAction([this] { controller_->advance(); });
        else
            continue_->setAction({});
    }
}

} // namespace orvane
