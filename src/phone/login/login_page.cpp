/*
 * Builds and draws the sign-in form while the sign-in state stays in a SignInController: edits and
 * presses go to it, and its changed signal runs render, which copies the state back into the
 * widgets. The column is built once, either straight on the page or inside a painted card with a
 * caption below it. After that render only shows, hides and relabels parts, except for the QR
 * view, which it creates and deletes as the mode changes. Register and password reset are
 * coroutines that push a page on the stack, wait for its result and hand that to the controller.
 */
#include "phone/login/login_page.h"

#include "core/base/brand.h"
#include "desktop/shell/win_skin_spec.h"
#include "desktop/signin/flows/auth_field_row.h"
#include "desktop/signin/flows/auth_line_edit.h"
#include "desktop/signin/flows/auth_text_button.h"
#include "desktop/signin/flows/qr_login_view.h"
#include "desktop/signin/flows/register_flow_page.h"
#include "desktop/signin/flows/reset_flow_page.h"
#include "desktop/signin/flows/signin_label.h"
#include "ui/kit/brand_mark.h"
#include "ui/kit/ovix_button.h"
#include "ui/nav/page_stack.h"
#include "ui/theme/ovix_theme.h"

#include <QPainterPath>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace orvane {
namespace {

constexpr int kPrimaryWidth = 180;
constexpr double kPrimaryRadius = 8;
// A page wider than this centres the column instead of stretching it.
constexpr int kPortraitMaxWidth = 480;

// The card of the desktop presentation: painted from the compiled desktop skin, with its
// accent bar on top.
class WinLoginCard final : public QWidget
{
public:
    WinLoginCard(const WinSkinSpec &skin, QColor surface, QColor accent, QColor border, QWidget *parent)
        : QWidget(parent), skin_(skin), surface_(surface), accent_(accent), border_(border)
    {
        setObjectName(QStringLiteral("win-login-card"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so that the one-wide border, centred on this outline, covers
        // exactly the outermost pixels and is not cut off by the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath outline;
        outline.addRoundedRect(box, skin_.cardCornerRadius, skin_.cardCornerRadius);
        p.fillPath(outline, surface_);
        p.save();
        // The clip gives the square accent strip the card's rounded top corners. It is lifted
        // before the border is drawn, or the outer half of that line would be cut away.
        p.setClipPath(outline);
        p.fillRect(QRectF(0, 0, width(), skin_.accentStripHeight), accent_);
        p.restore();
        p.setPen(QPen(border_, 1));
        p.drawPath(outline);
    }

private:
    WinSkinSpec skin_;
    QColor surface_, accent_, border_;
};

// Plain text is forced so that content such as a typed email address or a server message is shown
// literally, never read as markup.
QLabel *pageLabel(const QFont &font, const QColor &colour, const QString &key, QWidget *parent)
{
    QLabel *label = signinLabel(font, colour, key, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// A space of 360 by 640 gives 312 by 568, and 1000 by 800 hits the upper limits, 440 by 600. A
// space of 300 by 200 gives 280 by 240, taller than the space itself, which fitCard allows for.
QSize winLoginCardSize(QSize available)
{
    return {std::clamp(available.width() - 48, 280, 440), std::clamp(available.height() - 72, 240, 600)};
}

// Members are initialised in the order the class declares them, so args_ must stay declared before
// controller_: it copies args before the controller's initialiser moves them away. The theme is
// copied too, so the caller's need not outlive the page.
LoginPage::LoginPage(const OvixTheme &theme, SignInArgs args, bool desktopCard, QWidget *parent)
    : QWidget(parent), theme_(std::make_unique<OvixTheme>(theme)), args_(args),
      controller_(new SignInController(std::move(args), this)), desktopCard_(desktopCard)
{
    setObjectName(QStringLiteral("loginPage"));
    setAutoFillBackground(true);
    const WinSkinSpec &skin = WinSkinSpec::parse();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, desktopCard_ ? theme_->pageBg.darker(104) : theme_->pageBg);
    setPalette(pal);

    // Placed by hand on every resize: the column and the card take sizes from the page's.
    if (!desktopCard_) {
        column_ = buildColumn(this);
    } else {
        // A theme without a valid surface colour falls back to white, as the card paints its own
        // background.
        card_ = new WinLoginCard(skin, theme_->scheme.surface.isValid() ? theme_->scheme.surface : QColor(Qt::white),
                                 theme_->scheme.primary, theme_->divider, this);
        auto *inside = new QVBoxLayout(card_);
        // The top margin keeps the column clear of the accent strip, which the card paints under
        // its children.
        inside->setContentsMargins(0, int(skin.accentStripHeight), 0, 0);
        inside->setSpacing(0);
        column_ = buildColumn(card_);
        inside->addWidget(column_);
        // A child of the page, not of the card, because fitCard places it below the card's edge.
        skinLabel_ = pageLabel(theme_->font(OvixTextRole::labelSmall), theme_->text(OvixTextRole::bodySmall).colour,
                               QStringLiteral("win-login-skin"), this);
        skinLabel_->setText(skin.label.toString());
        skinLabel_->setAlignment(Qt::AlignHCenter);
    }
    connect(controller_, &SignInController::changed, this, &LoginPage::render);
    // The builders hide nothing, so this first pass is what keeps the QR body, the verification
    // panel and the empty message lines out of sight until the controller asks for them.
    render();
}

// Defined here because the header only forward-declares OvixTheme, and the unique_ptr needs the
// complete type to delete it.
LoginPage::~LoginPage() = default;

// The login body and the QR body have the same stretch and render shows one at a time. Whichever
// is visible takes the spare height, which keeps the actions and the legal line at the bottom.
QWidget *LoginPage::buildColumn(QWidget *parent)
{
    auto *column = new QWidget(parent);
    column->setObjectName(QStringLiteral("loginFormCard"));
    auto *items = new QVBoxLayout(column);
    items->setContentsMargins(0, 0, 0, 12);
    items->setSpacing(0);
    loginBody_ = buildLoginBody(column);
    items->addWidget(loginBody_, 1);
    qrBody_ = new QWidget(column);
    qrBody_->setObjectName(QStringLiteral("body-qr"));
    // The layout installs itself on qrBody_ and starts empty; render adds the QR view when that
    // mode is first shown.
    new QVBoxLayout(qrBody_);
    qrBody_->layout()->setContentsMargins(0, 0, 0, 0);
    items->addWidget(qrBody_, 1);
    actions_ = buildActions(column);
    items->addWidget(actions_);
    QLabel *legal = pageLabel(theme_->font(OvixTextRole::labelSmall), theme_->text(OvixTextRole::bodySmall).colour,
                              QStringLiteral("loginLegal"), column);
    legal->setText(BrandCopy::copyright());
    legal->setAlignment(Qt::AlignHCenter);
    items->addSpacing(12);
    items->addWidget(legal);
    return column;
}

// Only the fields, the verification panel and the messages scroll. The primary button and the
// links belong to buildActions and stay in view.
QWidget *LoginPage::buildLoginBody(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("body-login"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("loginFormScroll"));
    auto *items = new QVBoxLayout(body);
    // The desktop card is as short as a 620-high window allows: a smaller mark and tighter
    // gaps keep both fields in view without scrolling.
    items->setContentsMargins(24, desktopCard_ ? 20 : 40, 24, 0);
    items->setSpacing(0);
    items->addWidget(new BrandLockup(desktopCard_ ? std::optional<int>(56) : std::nullopt, BrandLockupTone(), body), 0,
                     Qt::AlignHCenter);
    items->addSpacing(desktopCard_ ? 16 : 32);

    emailRow_ = new AuthFieldRow(*theme_, authEmailFieldSpec([this](const QString &text) { controller_->setEmail(text); }),
                                 body);
    const AuthFieldSpec password = authPasswordFieldSpec([this](const QString &text) { controller_->setPassword(text); },
                                                         [this](const QString &) { controller_->submitPrimary(); });
    passwordRow_ = new AuthFieldRow(*theme_, password, body);
    items->addWidget(emailRow_);
    items->addWidget(passwordRow_);
    panel_ = buildPanel(body);
    items->addWidget(panel_);

    const QFont small = theme_->font(OvixTextRole::bodySmall);
    error_ = pageLabel(small, theme_->scheme.error, QStringLiteral("loginError"), body);
    items->addWidget(signinSpaced(error_, 12));
    info_ = pageLabel(small, theme_->text(OvixTextRole::bodySmall).colour, QStringLiteral("loginInfo"), body);
    items->addWidget(signinSpaced(info_, 8));
    // Room for the last line to scroll above the actions.
    items->addSpacing(desktopCard_ ? 8 : 48);
    items->addStretch(1);
    scroll->setWidget(body);
    // Must follow setWidget, which turns the body's background filling on. With body and viewport
    // both unfilled, the page or card shows through.
    body->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// The panel stays in the form all the time; render shows it while the controller is verifying.
// Submitting the code takes the same submitPrimary path as submitting the password.
QWidget *LoginPage::buildPanel(QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("deviceVerifyPanel"));
    auto *items = new QVBoxLayout(panel);
    items->setContentsMargins(0, 12, 0, 0);
    items->setSpacing(0);
    panelHint_ = pageLabel(theme_->font(OvixTextRole::bodySmall), theme_->text(OvixTextRole::bodySmall).colour,
                           QStringLiteral("deviceVerifyHint"), panel);
    items->addWidget(panelHint_);
    const AuthFieldSpec code = authDeviceCodeFieldSpec([this](const QString &text) { controller_->setCode(text); },
                                                       [this](const QString &) { controller_->submitPrimary(); });
    codeRow_ = new AuthFieldRow(*theme_, code, panel);
    items->addWidget(codeRow_);
    // Made with its longest label, so the countdown never squeezes it.
    resend_ = authTextButton(*theme_, QStringLiteral("重新发送（99）"), QStringLiteral("deviceVerifyResend"), panel);
    // Fixing the minimum at this width also keeps the button from shrinking when the countdown
    // drops to one digit or the number disappears.
    resend_->setMinimumWidth(resend_->sizeHint().width());
    items->addWidget(resend_, 0, Qt::AlignRight);
    return panel;
}

// All three links are built whatever the mode, and render picks which to show. The primary button
// gets no action here; render attaches one only while the controller allows it.
QWidget *LoginPage::buildActions(QWidget *parent)
{
    auto *actions = new QWidget(parent);
    actions->setObjectName(QStringLiteral("loginActions"));
    auto *items = new QVBoxLayout(actions);
    items->setContentsMargins(24, 8, 24, 0);
    items->setSpacing(0);
    emptyHint_ = pageLabel(theme_->font(OvixTextRole::bodySmall), theme_->text(OvixTextRole::bodySmall).colour,
                           QStringLiteral("authEmptyFieldsHint"), actions);
    emptyHint_->setText(QStringLiteral("请先填写邮箱和密码"));
    emptyHint_->setAlignment(Qt::AlignHCenter);
    // Wrapped even with a gap of 0, because render hides the label's parent: without the wrapper
    // that would be the whole actions area.
    items->addWidget(signinSpaced(emptyHint_, 0, Qt::AlignHCenter));
    items->addSpacing(12);
    OvixButtonLook look{OvixButtonVariant::filled, OvixButtonSize::medium};
    look.width = kPrimaryWidth;
    look.cornerRadius = kPrimaryRadius;
    primary_ = new OvixButton(*theme_, QStringLiteral("登录"), look, defaultMotionGate(), actions);
    primary_->setKey(QStringLiteral("authPrimaryButton"));
    items->addWidget(primary_, 0, Qt::AlignHCenter);
    items->addSpacing(8);
    links_ = new QWidget(actions);
    links_->setObjectName(QStringLiteral("authModeLinks"));
    auto *row = new QHBoxLayout(links_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    register_ = authTextButton(*theme_, QStringLiteral("注册"), QStringLiteral("loginRegister"), links_);
    // The returned task is dropped; the coroutine carries on by itself and checks that the page is
    // still there when it resumes.
    register_->setAction([this] { openRegister(); });
    forgot_ = authTextButton(*theme_, QStringLiteral("找回密码"), QStringLiteral("loginForgot"), links_);
    forgot_->setAction([this] { openForgot(); });
    toPassword_ = authTextButton(*theme_, QStringLiteral("账号密码登录"), QStringLiteral("loginToPassword"), links_);
    toPassword_->setAction([this] { controller_->setMode(SignInMode::password); });
    row->addWidget(register_);
    row->addWidget(forgot_);
    row->addWidget(toPassword_);
    items->addWidget(links_, 0, Qt::AlignHCenter);
    return actions;
}

// Brings every widget in line with the controller and can be run any number of times. It is called
// on each change, so a step here must not cause another change when nothing differs.
void LoginPage::render()
{
    const SignInController &c = *controller_;
    const bool qrMode = c.mode() == SignInMode::qr;
    loginBody_->setVisible(!qrMode);
    qrBody_->setVisible(qrMode);
    // The view is created on entering QR mode and not before, and without a core client the QR
    // body simply stays empty.
    if (qrMode && !qr_ && args_.core) {
        QrLoginViewOptions options;
        options.scrollable = true;
        options.showBrand = true;
        // The session callback holds a guarded pointer, so an answer arriving after the controller
        // is gone does nothing.
        QPointer<SignInController> controller(controller_);
        qr_ = new QrLoginView(*theme_, args_.core, [controller](const SessionInfo &session) {
            if (controller)
                controller->acceptQrSession(session);
        }, options, args_.timers ? *args_.timers : systemTimers());
        qrBody_->layout()->addWidget(qr_);
    } else if (!qrMode && qr_) {
        // qr_ is a QPointer and becomes null with the delete, so the next switch to QR mode builds
        // a fresh view.
        delete qr_; // stops its polling
    }

    // Written only when different. While the user types, the field already holds this text, and
    // setting it again could disturb the cursor and send another edit to the controller.
    if (emailRow_->text() != c.email())
        emailRow_->setText(c.email());
    if (passwordRow_->text() != c.password())
        passwordRow_->setText(c.password());
    if (codeRow_->text() != c.code())
        codeRow_->setText(c.code());
    panel_->setVisible(c.verifying());
    panelHint_->setText(QStringLiteral("验证码已发送至 ") + c.email().trimmed());
    resend_->setText(c.resendLabel());
    // Without an action the button does nothing, so the code cannot be requested again while the
    // controller forbids it.
    if (c.resendEnabled())
        resend_->setAction([this] { controller_->resendDeviceCode(); });
    else
        resend_->setAction(nullptr);
    error_->setText(c.error().value_or(QString()));
    // The parent is the holder that signinSpaced put around the label, so hiding it removes the
    // gap along with the text.
    error_->parentWidget()->setVisible(c.error().has_value());
    info_->setText(c.notice().value_or(QString()));
    info_->parentWidget()->setVisible(c.notice().has_value());

    emptyHint_->parentWidget()->setVisible(c.showEmptyCredentialHint());
    primary_->setVisible(!qrMode);
    primary_->setBusy(c.busy());
    // The action is set or cleared on every pass, so a press can only start a sign-in that the
    // latest state permits.
    if (c.primaryEnabled())
        primary_->setAction([this] { controller_->login(); });
    else
        primary_->setAction(nullptr);
    register_->setVisible(!qrMode);
    forgot_->setVisible(!qrMode);
    toPassword_->setVisible(qrMode);
    register_->setEnabled(!c.busy());
    forgot_->setEnabled(!c.busy());
    toPassword_->setEnabled(!c.busy());
}

void LoginPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitCard();
}

// Without a card the column fills the height and is centred: on a page 900 wide it is 480 wide and
// starts at 210. With a card, card and caption are centred together as one block.
void LoginPage::fitCard()
{
    if (!card_) {
        const int width = std::min(this->width(), kPortraitMaxWidth);
        column_->setGeometry((this->width() - width) / 2, 0, width, height());
        return;
    }
    const QSize size = winLoginCardSize(this->size());
    // The extra 8 is the gap between card and caption. With a page 620 high and a caption of 16,
    // the card is 548 high, labelHeight is 24 and top is (620 - 548 - 24) / 2 = 24.
    const int labelHeight = skinLabel_->sizeHint().height() + 8;
    // On a page too short for both, the card starts at the top edge and the overflow goes off the
    // bottom.
    const int top = std::max(0, (height() - size.height() - labelHeight) / 2);
    card_->setGeometry((width() - size.width()) / 2, top, size.width(), size.height());
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, so
    // adding 9 leaves 8 free rows.
    skinLabel_->setGeometry(0, card_->geometry().bottom() + 9, width(), labelHeight - 8);
}

void LoginPage::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!card_)
        return;
    // A soft shadow under the card, painted here: the card's buttons draw with effects of
    // their own, which a graphics effect on the card would swallow.
    const WinSkinSpec &skin = WinSkinSpec::parse();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const int layers = skin.softLook ? 8 : 4;
    // Each layer is nearly transparent and reaches one pixel further than the next, so they add up
    // to a shadow that darkens towards the card. All are shifted down by 3: layer 8 shows 5 above
    // the card and 11 below. The card, a child widget, is painted over them.
    for (int i = layers; i >= 1; --i) {
        const QRectF box = QRectF(card_->geometry()).adjusted(-i, -i + 3, i, i + 3);
        p.setBrush(QColor(0, 0, 0, 5));
        p.drawRoundedRect(box, skin.cardCornerRadius + i, skin.cardCornerRadius + i);
    }
}

void LoginPage::mousePressEvent(QMouseEvent *event)
{
    // A press on the button or a link keeps the keyboard; anywhere else beside a field drops it.
    const QPoint at = actions_->mapFrom(this, event->position().toPoint());
    if (!actions_->rect().contains(at)) {
        // The focus widget is looked up across the whole application, so focus held outside this
        // page is left alone.
        if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
            focused->clearFocus();
    }
    QWidget::mousePressEvent(event);
}

// Waits until the pushed page returns a result. The login page may be destroyed meanwhile, so self
// is checked before the controller is used; members are read freely only before the wait.
QCoro::Task<void> LoginPage::openRegister()
{
    PageStack *stack = PageStack::of(this);
    if (!stack)
        co_return;
    QPointer<LoginPage> self(this);
    RegisterFlowCalls flow;
    flow.core = args_.core;
    flow.signedIn = args_.loggedIn;
    flow.registered = args_.registered;
    flow.onAccessHold = args_.onAccessHold;
    flow.deviceId = args_.deviceId ? args_.deviceId : programDeviceId();
    AuthFlowPageOptions options;
    options.timers = args_.timers;
    auto *page = new RegisterFlowPage(*theme_, std::move(flow), options);
    const QVariant result = co_await stack->push(page, {QStringLiteral("register")});
    // A result of another type, such as the empty variant, changes nothing on the login page.
    if (self && result.metaType() == QMetaType::fromType<RegisterLoginPrefill>())
        self->controller_->takeRegisterPrefill(result.value<RegisterLoginPrefill>().email);
}

// The same course as openRegister, but the flow gets no signed-in callback: its result is a notice
// text that the controller shows on the login page.
QCoro::Task<void> LoginPage::openForgot()
{
    PageStack *stack = PageStack::of(this);
    if (!stack)
        co_return;
    QPointer<LoginPage> self(this);
    ResetFlowCalls flow;
    flow.core = args_.core;
    flow.onAccessHold = args_.onAccessHold;
    flow.deviceId = args_.deviceId ? args_.deviceId : programDeviceId();
    AuthFlowPageOptions options;
    options.timers = args_.timers;
    auto *page = new ResetFlowPage(*theme_, std::move(flow), options);
    const QVariant result = co_await stack->push(page, {QStringLiteral("forgot")});
    if (self && result.metaType() == QMetaType::fromType<QString>())
        self->controller_->takeResetNotice(result.toString());
}

} // namespace orvane

#include "moc_login_page.cpp"
