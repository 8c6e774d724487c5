/*
 * Builds the confirm page for a web sign-in and runs it as a yes-or-no question on the page stack.
 * The buttons start the controller or cancel, changed() redraws the page, and approved() pops it
 * with true. presentWebLoginConfirm pushes the page, awaits the popped value and shows the toast
 * over the caller only when that value is true.
 */
#include "phone/weblogin/web_login_confirm_page.h"

#include "friends/friend_page_kit.h"
#include "phone/weblogin/web_login_confirm_controller.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_toast.h"
#include "ui/nav/page_stack.h"
#include "ui/theme/ovix_theme.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {
namespace {

constexpr QRgb kWebLoginDanger = 0xFFFA5151;
constexpr auto kApprovedShown = std::chrono::seconds(4);

QLabel *webLoginLabel(const QFont &font, const QColor &colour, const QString &key, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    // The error line can carry the message of a failed request, so text is shown literally and not
    // read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    return label;
}

} // namespace

WebLoginConfirmPage::WebLoginConfirmPage(const OvixTheme &theme, std::shared_ptr<CoreClient> core, SessionInfo session,
                                         QString qrId, QWidget *parent)
    : OvixScaffold(theme, parent),
      controller_(new WebLoginConfirmController(std::move(core), std::move(session), std::move(qrId), this))
{
    setObjectName(QStringLiteral("webLoginConfirmPage"));
    setAppBar(new FriendPageBar(theme, QStringLiteral("网页登录"), QStringLiteral("webLoginTitle")));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    QLabel *headline = webLoginLabel(theme.font(OvixTextRole::titleMedium), theme.text(OvixTextRole::titleMedium).colour,
                                     QStringLiteral("webLoginConfirmCopy"), body);
    headline->setText(QStringLiteral("即将在 Web 端登录你的账号"));
    column->addWidget(headline);
    column->addSpacing(12);
    QLabel *explain = webLoginLabel(theme.font(OvixTextRole::bodyMedium), theme.text(OvixTextRole::bodySmall).colour,
                                    QStringLiteral("webLoginConfirmExplain"), body);
    explain->setText(QStringLiteral("确认后，该浏览器会使用你的账号登录，并只能看到最近 24 小时的会话。"));
    column->addWidget(explain);
    column->addSpacing(16);
    error_ = webLoginLabel(theme.font(OvixTextRole::bodyMedium), QColor::fromRgba(kWebLoginDanger),
                           QStringLiteral("webLoginConfirmError"), body);
    column->addWidget(error_);
    column->addStretch(1);
    OvixButtonLook filled{OvixButtonVariant::filled, OvixButtonSize::medium};
    filled.expand = true;
    confirm_ = new OvixButton(theme, QStringLiteral("确认"), filled, defaultMotionGate(), body);
    confirm_->setKey(QStringLiteral("webLoginConfirm"));
    column->addWidget(confirm_);
    column->addSpacing(8);
    OvixButtonLook text{OvixButtonVariant::text, OvixButtonSize::medium};
    text.expand = true;
    cancel_ = new OvixButton(theme, QStringLiteral("取消"), text, defaultMotionGate(), body);
    cancel_->setKey(QStringLiteral("webLoginCancel"));
    column->addWidget(cancel_);
    setBody(body);

    connect(controller_, &WebLoginConfirmController::changed, this, &WebLoginConfirmPage::render);
    connect(controller_, &WebLoginConfirmController::approved, this, [this] {
        // The approval can arrive while another page lies on top, and an unchecked pop would close
        // that page instead of this one.
        if (PageStack *stack = PageStack::of(this); stack && stack->top() && stack->top()->page() == this)
            stack->pop(true);
    });
    // No changed() has fired yet: this first pass gives the buttons their actions and hides the
    // empty error line.
    render();
}

void WebLoginConfirmPage::render()
{
    const WebLoginConfirmController &c = *controller_;
    error_->setText(c.error().value_or(QString()));
    // A new attempt resets the error before it announces busy, so the old message disappears as
    // soon as the user tries again.
    error_->setVisible(c.error().has_value());
    confirm_->setBusy(c.busy());
    // During a request both buttons lose their actions, cancel included. After an approval busy
    // stays on, so they remain without actions while the page closes.
    if (c.busy()) {
        confirm_->setAction(nullptr);
        cancel_->setAction(nullptr);
        return;
    }
    // A QCoro task starts at once and keeps running when its handle is dropped, so nothing awaits
    // it here; the outcome comes back through the controller's signals.
    confirm_->setAction([this] { controller_->approve(); });
    cancel_->setAction([this] {
        if (PageStack *stack = PageStack::of(this); stack && stack->top() && stack->top()->page() == this)
            stack->pop(false);
    });
}

QCoro::Task<void> presentWebLoginConfirm(QWidget *context, std::shared_ptr<CoreClient> client, QString qrId,
                                         SessionInfo session)
{
    PageStack *stack = context ? PageStack::of(context) : nullptr;
    if (!stack)
        co_return;
    // The user may spend any length of time on the page, and the widget that asked can be
    // destroyed meanwhile.
    QPointer<QWidget> caller(context);
    const OvixTheme theme = ovixSnowTheme();
    auto *page = new WebLoginConfirmPage(theme, std::move(client), std::move(session), std::move(qrId));
    const QVariant result = co_await stack->push(page, {QStringLiteral("webLoginConfirm")});
    // The type is tested before the value because QVariant::toBool would also turn a nonzero
    // number or a string such as "1" into true. An empty result counts as not approved.
    if (!caller || result.metaType() != QMetaType::fromType<bool>() || !result.toBool())
        co_return;
    if (QPointer<OvixToast> toast = showOvixToast(caller, kWebLoginApprovedText, theme))
        toast->holdFor(kApprovedShown);
}

} // namespace orvane

#include "moc_web_login_confirm_page.cpp"
