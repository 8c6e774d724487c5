/*
 * Builds the desktop sign-in window once, then keeps it in step with SignInController. Field
 * edits, tab clicks and button actions call the controller; its changed signal runs render(),
 * which pushes mode, texts, errors and busy state back into the widgets. Two views are not part of
 * the fixed tree: syncQr() and syncPick() create and delete them as the state moves. buildForm()
 * must have run before the first render(), which uses the widgets it makes. Desktop chrome starts
 * separately, through a chain of first show, first paint and zero timer that runs once.
 */
#include "desktop/signin/dsk_signin_window.h"

#include "ui/kit/ovix_button.h"
#include "desktop/signin/flows/auth_field_row.h"
#include "desktop/signin/flows/auth_text_button.h"
#include "desktop/signin/flows/qr_login_view.h"
#include "desktop/signin/flows/signin_label.h"
#include "ui/theme/ovix_theme.h"
#include "core/api/core_client.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/caption/caption_bar.h"
#include "desktop/controls/dsk_resize_layer.h"
#include "desktop/controls/dsk_widths.h"
#include "desktop/signin/dsk_signin_brand.h"
#include "desktop/signin/dsk_source_pick.h"
#include "desktop/window/dsk_window_chrome.h"
#include "ui/window/app_layout.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <utility>
#include <QVBoxLayout>

namespace orvane {

namespace {

// These are 0xAARRGGBB with the alpha byte first. They are read through QColor::fromRgba, which
// keeps that byte, whereas QColor's own QRgb constructor ignores it.
constexpr QRgb kSignInCardBorder = 0xFFE3E3E6;
constexpr QRgb kSignInErrorColour = 0xFFFA5151;
constexpr QRgb kSignInGreyText = 0xFF8A8A8F;
constexpr QRgb kSignInPrimary = 0xFF00C375;

// A widget that only fills itself with one colour.
class DskSignInFill : public QWidget
{
public:
    DskSignInFill(QRgb colour, const QString &key, QWidget *parent = nullptr) : QWidget(parent), colour_(colour)
    {
        setObjectName(key);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor::fromRgba(colour_)); }

private:
    QRgb colour_;
};

// The white card around the two field rows.
class DskSignInCard : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgba(kSignInCardBorder), 1));
        painter.setBrush(Qt::white);
        // A 1 px pen is centred on its path, so the rectangle moves in by half a pixel to keep the
        // stroke inside the widget: on a card 320 wide the path runs from 0.5 to 319.5 and the
        // stroke covers 0 to 320.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

QFont signInSmallFont(const OvixTheme &theme)
{
    QFont font = theme.font(OvixTextRole::bodySmall);
    font.setPixelSize(12);
    return font;
}

// Hides the box rather than the label, so the gap goes away with the text. Use it only on labels
// wrapped by signinSpaced: verifyHint_, for example, sits directly in the verification panel, and
// passing it here would toggle that whole panel.
void showSpaced(QWidget *label, bool shown)
{
    // signinSpaced puts the label in a box that carries its gap.
    if (QWidget *box = label->parentWidget())
        box->setVisible(shown);
}

// The caption bar's own keys give way to the sign-in window's.
void renameCaptionKeys(QWidget *caption)
{
    const std::pair<const char *, const char *> keys[] = {{"dsk-caption-min", "dsk-login-caption-min"},
                                                          {"dsk-caption-max", "dsk-login-caption-max"},
                                                          {"dsk-caption-close", "dsk-login-caption-close"}};
    // findChild searches the caption's whole subtree by object name, so this has to run once the
    // bar has built its buttons. A button that is not found is skipped.
    for (const auto &[from, to] : keys) {
        if (auto *button = caption->findChild<QAbstractButton *>(QString::fromLatin1(from)))
            button->setObjectName(QString::fromLatin1(to));
    }
}

// The desktop's face of the one sign-in controller: QR first, and the pick after every
// accepted sign-in.
SignInArgs dskSignInArgs(SignInArgs args)
{
    args.startMode = SignInMode::qr;
    args.pickSource = true;
    return args;
}

} // namespace

// Members initialise in declaration order, so args_ already holds the adjusted arguments when
// controller_ is built from it. The theme is copied, so the caller's object need not outlive the
// window.
DskSignInWindow::DskSignInWindow(const OvixTheme &theme, SignInArgs args, DskPorts ports, QWidget *parent)
    : QWidget(parent), theme_(std::make_unique<OvixTheme>(theme)), args_(dskSignInArgs(std::move(args))),
      ports_(std::move(ports)), controller_(new SignInController(args_, this))
{
    bootTrace(QStringLiteral("login"), QStringLiteral("ok"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    layer_ = new DskResizeLayer(this);
    outer->addWidget(layer_);

    auto *page = new DskSignInFill(0xFF111312, QStringLiteral("dsk-login-page"));
    page_ = page;
    // Lets eventFilter() see the page's paint events. Without it framePending_ would stay set and
    // afterFirstFrame() would not run.
    page->installEventFilter(this);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    brand_ = new DskSignInBrand(ports_.window, page);
    // The phone layout's narrow framed window has room for the form only, and a frame of its
    // own: no brand panel and no drawn caption.
    brand_->setVisible(!phoneLayout());
    row->addWidget(brand_);
    // The stretch of 1 gives the form whatever width is left beside the brand panel, whose fixed
    // width resizeEvent() sets.
    row->addWidget(buildForm(), 1);
    layer_->setChild(page);
    auto window = ports_.window;
    layer_->setResizeAction([window](DskResizeEdge edge) { window->resize(edge); });

    connect(controller_, &SignInController::changed, this, [this] { render(); });
    // No change has been signalled yet, so the starting state is drawn by hand. In QR mode this
    // call also creates the QR view.
    render();
}

// Returns the form without a parent; the constructor's row layout adopts it. It leaves qrHolder_
// empty and pickHolder_ with only its error label, for syncQr() and syncPick() to fill later.
QWidget *DskSignInWindow::buildForm()
{
    auto *form = new DskSignInFill(kSignInFormBackground, QStringLiteral("dsk-login-form"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *caption = new DskCaptionBar(ports_.window, QString(), [this] { closeToTray(); }, form);
    renameCaptionKeys(caption);
    caption->setVisible(!phoneLayout());
    column->addWidget(caption);

    auto *scroll = new QScrollArea(form);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget;
    auto *centre = new QVBoxLayout(body);
    centre->setContentsMargins(0, 24, 0, 24);
    centre->setSpacing(0);
    // This stretch and the one after pickHolder_ share the spare height, which centres the content
    // vertically. formColumn_ and pickHolder_ can both sit between them because render() shows one
    // at a time.
    centre->addStretch(1);

    formColumn_ = new QWidget(body);
    formColumn_->setFixedWidth(kColumnWidth);
    auto *items = new QVBoxLayout(formColumn_);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(0);
    segment_ = new DskSignInSegment(formColumn_);
    // Index 0 is QR and any other index is password. render() maps the mode back to 0 or 1, so a
    // change to the tab order has to be made in both places.
    segment_->setOnTab([this](int index) { controller_->setMode(index == 0 ? SignInMode::qr : SignInMode::password); });
    items->addWidget(segment_, 0, Qt::AlignHCenter);
    items->addSpacing(22);
    qrHolder_ = new QWidget(formColumn_);
    auto *qrColumn = new QVBoxLayout(qrHolder_);
    qrColumn->setContentsMargins(0, 0, 0, 0);
    items->addWidget(qrHolder_);
    password_ = buildPassword();
    items->addWidget(password_);
    items->addSpacing(18);
    auto *links = new QWidget(formColumn_);
    links->setObjectName(QStringLiteral("dsk-login-links"));
    auto *linkRow = new QHBoxLayout(links);
    linkRow->setContentsMargins(0, 0, 0, 0);
    linkRow->setSpacing(8);
    register_ = authTextButton(*theme_, QStringLiteral("注册"), QStringLiteral("dsk-login-register"), links);
    // The callback is looked up at click time, not captured here, because setOnOpenRegister() can
    // only be called once the window exists. The reset link below works the same way.
    register_->setAction([this] {
        if (openRegister_)
            openRegister_();
    });
    forgot_ = authTextButton(*theme_, QStringLiteral("找回密码"), QStringLiteral("dsk-login-forgot"), links);
    forgot_->setAction([this] {
        if (openForgot_)
            openForgot_();
    });
    linkRow->addWidget(register_);
    linkRow->addWidget(forgot_);
    items->addWidget(links, 0, Qt::AlignHCenter);
    centre->addWidget(formColumn_, 0, Qt::AlignHCenter);

    pickHolder_ = new QWidget(body);
    auto *pickColumn = new QVBoxLayout(pickHolder_);
    pickColumn->setContentsMargins(0, 0, 0, 0);
    pickColumn->setSpacing(0);
    // Has the same object name as error_, so a lookup by name can find either one; at most one of
    // them is shown at a time.
    pickError_ = signinLabel(signInSmallFont(*theme_), QColor::fromRgba(kSignInErrorColour),
                             QStringLiteral("dsk-login-error"));
    pickError_->setAlignment(Qt::AlignHCenter);
    pickColumn->addWidget(signinSpaced(pickError_, 12));
    centre->addWidget(pickHolder_, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    scroll->setWidget(body);
    // setWidget turns the fill on: the form's own colour shows through instead.
    body->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    return form;
}

// Stacks the credentials card, the verification panel, the three message lines and the button.
// formColumn_ must already be set, since it becomes the parent of the box.
QWidget *DskSignInWindow::buildPassword()
{
    auto *box = new QWidget(formColumn_);
    box->setObjectName(QStringLiteral("dsk-login-password"));
    auto *items = new QVBoxLayout(box);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(0);

    auto *card = new DskSignInCard(box);
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(16, 0, 16, 0);
    rows->setSpacing(0);
    emailRow_ = new AuthFieldRow(*theme_, authEmailFieldSpec([this](const QString &text) { controller_->setEmail(text); }),
                                 card);
    const AuthFieldSpec password = authPasswordFieldSpec([this](const QString &text) { controller_->setPassword(text); },
                                                         [this](const QString &) { controller_->submitPrimary(); });
    passwordRow_ = new AuthFieldRow(*theme_, password, card);
    rows->addWidget(emailRow_);
    rows->addWidget(passwordRow_);
    items->addWidget(card);
    verifyPanel_ = buildVerifyPanel(box);
    items->addWidget(verifyPanel_);

    const QFont small = signInSmallFont(*theme_);
    error_ = signinLabel(small, QColor::fromRgba(kSignInErrorColour), QStringLiteral("dsk-login-error"));
    items->addWidget(signinSpaced(error_, 12));
    notice_ = signinLabel(small, QColor::fromRgba(kSignInGreyText), QStringLiteral("dsk-login-notice"));
    items->addWidget(signinSpaced(notice_, 12));
    emptyHint_ = signinLabel(small, QColor::fromRgba(kSignInGreyText), QStringLiteral("authEmptyFieldsHint"));
    // This text is fixed; render() only switches its visibility, unlike the error and notice
    // labels, whose text it rewrites as well.
    emptyHint_->setText(QStringLiteral("请先填写邮箱和密码"));
    items->addWidget(signinSpaced(emptyHint_, 12));
    items->addSpacing(16);

    OvixButtonLook look{OvixButtonVariant::filled, OvixButtonSize::small};
    look.width = kButtonWidth;
    look.background = QColor::fromRgba(kSignInPrimary);
    primary_ = new OvixButton(*theme_, QStringLiteral("登录"), look, defaultMotionGate(), box);
    primary_->setKey(QStringLiteral("authPrimaryButton"));
    items->addWidget(primary_, 0, Qt::AlignHCenter);
    return box;
}

// Leaves the hint empty and the resend button without an action. render() fills in both, and shows
// the panel only while the controller is verifying.
QWidget *DskSignInWindow::buildVerifyPanel(QWidget *parent)
{
    // The server asked to verify this device: the code it mailed goes in a card of its own under
    // the credentials, which stay editable (another e-mail ends the verification).
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("deviceVerifyPanel"));
    auto *items = new QVBoxLayout(panel);
    items->setContentsMargins(0, 12, 0, 0);
    items->setSpacing(0);
    verifyHint_ = signinLabel(signInSmallFont(*theme_), QColor::fromRgba(kSignInGreyText),
                              QStringLiteral("deviceVerifyHint"), panel);
    items->addWidget(verifyHint_);
    items->addSpacing(8);
    auto *card = new DskSignInCard(panel);
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(16, 0, 16, 0);
    rows->setSpacing(0);
    codeRow_ = new AuthFieldRow(*theme_,
                                authDeviceCodeFieldSpec([this](const QString &text) { controller_->setCode(text); },
                                                        [this](const QString &) { controller_->submitPrimary(); }),
                                card);
    rows->addWidget(codeRow_);
    items->addWidget(card);
    items->addSpacing(4);
    // Made with its longest label, so the countdown never squeezes it.
    resend_ = authTextButton(*theme_, QStringLiteral("重新发送（99）"), QStringLiteral("deviceVerifyResend"), panel);
    resend_->setMinimumWidth(resend_->sizeHint().width());
    items->addWidget(resend_, 0, Qt::AlignRight);
    return panel;
}

// Applies the controller's whole state rather than a difference, so it can run after any change
// and in any state. Handlers therefore only need to call the controller and leave the widgets
// alone.
void DskSignInWindow::render()
{
    const SignInController &c = *controller_;
    // A pending session means the sign-in was accepted and the data source is still to be chosen;
    // the pick then takes the place of the form column.
    const bool picking = c.pending().has_value();
    formColumn_->setVisible(!picking);
    pickHolder_->setVisible(picking);
    segment_->setSelected(c.mode() == SignInMode::qr ? 0 : 1);
    segment_->setEnabledTabs(!c.busy());
    syncQr();
    syncPick();

    const bool passwordMode = c.mode() == SignInMode::password;
    password_->setVisible(passwordMode && !picking);
    // Writes only on a difference. When the user's own typing caused the change, the row already
    // holds that text and is left alone; an unconditional setText would rewrite the field while it
    // is being edited. The password and code rows follow the same rule.
    if (emailRow_->text() != c.email())
        emailRow_->setText(c.email());
    if (passwordRow_->text() != c.password())
        passwordRow_->setText(c.password());
    verifyPanel_->setVisible(c.verifying());
    // The address is trimmed for display only; the e-mail row is compared with the untrimmed
    // value, so spaces being typed are not taken away.
    verifyHint_->setText(QStringLiteral("验证码已发送至 ") + c.email().trimmed());
    if (codeRow_->text() != c.code())
        codeRow_->setText(c.code());
    resend_->setText(c.resendLabel());
    // Availability is expressed through the action: while resending is not allowed there is
    // nothing to call. The primary button is handled the same way.
    if (c.resendEnabled())
        resend_->setAction([this] { controller_->resendDeviceCode(); });
    else
        resend_->setAction(nullptr);
    error_->setText(c.error().value_or(QString()));
    showSpaced(error_, !picking && c.error().has_value());
    notice_->setText(c.notice().value_or(QString()));
    showSpaced(notice_, c.notice().has_value());
    showSpaced(emptyHint_, c.showEmptyCredentialHint());
    primary_->setBusy(c.busy());
    if (c.primaryEnabled())
        primary_->setAction([this] { controller_->login(); });
    else
        primary_->setAction(nullptr);
    register_->setEnabled(!c.busy());
    forgot_->setEnabled(!c.busy());

    // The controller has one error, shown here while a pick is pending and in error_ otherwise.
    // Emptying the text outside a pick keeps a form error from lingering in this label.
    pickError_->setText(picking ? c.error().value_or(QString()) : QString());
    showSpaced(pickError_, picking && c.error().has_value());
}

// Matches the QR view to the state: an unwanted view is deleted, a missing one is created, and an
// existing wanted one is left running, so ordinary renders do not restart it. Returning to QR mode
// starts with a new view.
void DskSignInWindow::syncQr()
{
    const SignInController &c = *controller_;
    const bool wanted = c.mode() == SignInMode::qr && !c.pending();
    qrHolder_->setVisible(wanted);
    if (!wanted && qr_) {
        // The QPointer becomes null by itself on this delete, which is what the checks on the next
        // render rely on.
        delete qr_; // stops its polling
        return;
    }
    if (!wanted || qr_)
        return;
    // The controller is an earlier child of the window than the page, so on teardown it is
    // destroyed before the QR view. The QPointer turns a session reported after that into a no-op.
    QPointer<SignInController> controller(controller_);
    qr_ = new QrLoginView(*theme_, args_.core, [controller](const SessionInfo &session) {
        if (controller)
            controller->acceptQrSession(session);
    }, qrLoginDesktopOptions(), systemTimers(), QrLoginController::qrMonotonicClock(), qrHolder_);
    qrHolder_->layout()->addWidget(qr_);
    // The holder may already be on screen, and a child added to a visible widget starts hidden
    // until it is shown.
    qr_->show();
}

// Creates the pick when a session becomes pending, feeds it on each render and removes it once
// nothing is pending.
void DskSignInWindow::syncPick()
{
    const SignInController &c = *controller_;
    if (!c.pending()) {
        // Deleting a null pointer does nothing, so this may run on each render outside a pick. The
        // QPointer clears itself, and the next pending session gets a fresh view.
        delete pick_;
        return;
    }
    if (!pick_) {
        DskSourcePickActions actions;
        actions.onSelect = [this](OvixDataSource source) { controller_->selectSource(source); };
        actions.onConfirm = [this] { controller_->confirmPick(); };
        pick_ = new DskSourcePick(*theme_, c.chosen(), c.cloudDays(), std::move(actions), pickHolder_);
        // pickError_ is already in this layout, so appending would put the pick below its error
        // line; index 0 puts it above. The cast is needed because QLayout has no insertWidget, and
        // it holds because buildForm() installs a QVBoxLayout here.
        static_cast<QVBoxLayout *>(pickHolder_->layout())->insertWidget(0, pick_);
        pick_->show();
    }
    DskSourcePickController &p = pick_->controller();
    // These setters return early on an equal value, which ends the round trip of a tap: the pick's
    // controller has already marked the option by the time the choice comes back through render().
    p.setSelected(c.chosen());
    p.setCloudDays(c.cloudDays());
    p.setBusy(c.confirming());
}

void DskSignInWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    brand_->setFixedWidth(qRound(dskLoginBrandWidth(width())));
}

// Arms the first-frame chain on the first show only; later shows, such as a return from the tray,
// leave it alone.
void DskSignInWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (booted_)
        return;
    booted_ = true;
    framePending_ = true;
    // Requests a paint after the flag is set, so eventFilter() has one to catch.
    page_->update();
}

// Waits for the first page paint after showEvent() set framePending_. The order of the condition
// matters: std::exchange clears the flag only once the object and event type match, so a mouse
// event leaves it set, and a second paint finds it false. The timer is bound to this window and
// does not fire after its destruction. Events are passed on, not consumed.
bool DskSignInWindow::eventFilter(QObject *watched, QEvent *event)
{
    // After the first frame, not inside its paint: a timer queued before the window's first
    // expose would run before anything is on the screen.
    if (watched == page_ && event->type() == QEvent::Paint && std::exchange(framePending_, false))
        QTimer::singleShot(0, this, [this] { afterFirstFrame(); });
    return QWidget::eventFilter(watched, event);
}

void DskSignInWindow::afterFirstFrame()
{
    // Only while the window is still up.
    if (!isVisible())
        return;
    bootTrace(QStringLiteral("login-frame"), QStringLiteral("ok"));
    // The check handed over may be called after the window is gone, so it holds a QPointer instead
    // of this and answers false once the window is destroyed or hidden.
    QPointer<DskSignInWindow> self(this);
    bootDesktopChrome(ports_, [self] { return self && self->isVisible(); });
}

DskWindowFrame DskSignInWindow::frame() const
{
    // Measures the top-level widget, which is a different one when this widget is embedded in
    // another.
    QWidget *top = window();
    return DskWindowFrame{0, 0, double(top->width()), double(top->height())}.clampedToMinimum();
}

void DskSignInWindow::closeToTray()
{
    // Without a chrome port there is no tray to go to, and the call leaves the window as it is.
    if (ports_.chrome)
        ports_.chrome->closeToTray(frame());
}

} // namespace orvane
