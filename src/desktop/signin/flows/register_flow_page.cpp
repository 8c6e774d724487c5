/*
 * Shows the registration one step at a time: the profile form, the code panel or the completion.
 * render() brings the widgets in line with the controller; it runs on the changed signal and calls
 * build() when the controller's step differs from the one on screen. Input goes the other way,
 * through the controller's setters, begin(), finish() and back(), and comes round as another
 * changed signal. The widget pointers belong to the step on screen, and those it has no use for
 * are null.
 */
#include "desktop/signin/flows/register_flow_page.h"

#include "ui/kit/ovix_button.h"
#include "desktop/signin/flows/auth_field_row.h"
#include "desktop/signin/flows/auth_flow_shell.h"
#include "desktop/signin/flows/signin_label.h"
#include "desktop/signin/flows/verify_code_panel.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

namespace orvane {

namespace {

// The agreement's tick box: a 44 by 44 target around an 18-pixel box, filled with the accent
// when ticked.
class RegisterAgreeBox : public QAbstractButton
{
public:
    RegisterAgreeBox(QColor border, QWidget *parent) : QAbstractButton(parent), border_(border)
    {
        setObjectName(QStringLiteral("registerAgreeCheckbox"));
        // The box draws no text, so this name gives a screen reader the sentence that the labels
        // beside it show.
        setAccessibleName(QStringLiteral("我已阅读并同意《服务协议》"));
        setCheckable(true);
        setFixedSize(44, 44);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centred in the target: (44 - 18) / 2 = 13 on each side, so the box spans 13 to 31.
        const QRectF box(13, 13, 18, 18);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(OvixColors::accent());
            painter.drawRoundedRect(box, 3, 3);
            QPainterPath tick;
            // Measured from the box, the tick runs through (17, 22), (20.5, 26) and (27, 18).
            tick.moveTo(box.left() + 4, box.center().y());
            tick.lineTo(box.left() + 7.5, box.bottom() - 5);
            tick.lineTo(box.right() - 4, box.top() + 5);
            painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(tick);
        } else {
            painter.setPen(QPen(border_, 1.5));
            painter.setBrush(Qt::NoBrush);
            // A pen is centred on its path, so the path moves in by half of 1.5. The outer edge
            // then lies at 13 and 31, the same size as the filled box.
            painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
        }
    }

private:
    QColor border_;
};

// The agreement row: a tap anywhere on it toggles the tick.
class RegisterAgreeRow : public QWidget
{
public:
    RegisterAgreeRow(std::function<void()> toggle, QWidget *parent) : QWidget(parent), toggle_(std::move(toggle))
    {
        setObjectName(QStringLiteral("registerAgreeRow"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepting the press keeps it from going on to the parent widget. The tick box handles
        // left presses on itself, so such a click does not toggle twice.
        event->accept();
        if (toggle_)
            toggle_();
    }

private:
    std::function<void()> toggle_;
};

// The completion's check mark in a ring.
class RegisterDoneMark : public QWidget
{
public:
    explicit RegisterDoneMark(QWidget *parent) : QWidget(parent) { setFixedSize(64, 64); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(OvixColors::accent(), 4));
        painter.setBrush(Qt::NoBrush);
        // The 4-wide pen reaches 2 beyond the ellipse, so the ring spans 2 to 62 and fits the
        // 64-pixel widget.
        painter.drawEllipse(QRectF(4, 4, 56, 56));
        QPainterPath tick;
        tick.moveTo(19, 33);
        tick.lineTo(28, 42);
        tick.lineTo(45, 23);
        painter.setPen(QPen(OvixColors::accent(), 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(tick);
    }
};

} // namespace

// The controller is made within the delegation because the base class wants a reference to it at
// construction. The page is not yet a finished object there, so the close callback just captures
// it, and the constructor below sets the parent. A close callback from the caller is kept.
RegisterFlowPage::RegisterFlowPage(const OvixTheme &theme, RegisterFlowCalls calls, const AuthFlowPageOptions &options,
                                   QWidget *parent)
    : RegisterFlowPage(theme, [&calls, this] {
          if (!calls.closeWithPrefill)
              calls.closeWithPrefill = [this](RegisterLoginPrefill prefill) {
                  return closeWith(QVariant::fromValue(prefill));
              };
          return new RegisterFlowController(std::move(calls));
      }(), options, parent)
{
}

RegisterFlowPage::RegisterFlowPage(const OvixTheme &theme, RegisterFlowController *controller,
                                   const AuthFlowPageOptions &options, QWidget *parent)
    : AuthFlowPage(theme, QStringLiteral("registerFlowPage"), QStringLiteral("注册"), *controller, options, parent),
      controller_(controller)
{
    // The page owns the controller from here on. Destroying the page in the middle of a request
    // destroys the controller too, which is what its QPointer tests are for.
    controller_->setParent(this);
    // An invalid QVariant stands for leaving without a result, unlike the prefill that
    // closeWithPrefill passes.
    controller_->setOnLeave([this] { closeWith(QVariant()); });
    connect(controller_, &AuthFlowState::changed, this, [this] { render(); });
    // builtStep_ is still -1, so this first render also builds the widgets.
    render();
}

void RegisterFlowPage::build()
{
    // The old step goes at the next turn of the loop; its code panel must not poll till then.
    if (panel_)
        panel_->controller().setPolling(false);
    builtStep_ = controller_->step();
    // The old widgets are on their way out. With the pointers cleared, render() cannot touch them,
    // and those left null tell it what the new step lacks.
    rows_[0] = rows_[1] = rows_[2] = rows_[3] = nullptr;
    agree_ = nullptr;
    agreeRow_ = nullptr;
    panel_ = nullptr;
    finishText_ = nullptr;
    finishCheck_ = nullptr;
    error_ = nullptr;
    primary_ = backLink_ = nullptr;
    shell()->setStep(builtStep_);
    switch (builtStep_) {
    case AuthFlowState::kFormStep:
        shell()->setBody(profileBody());
        // bottomBar() fills in primary_ and backLink_, which render() then gives their actions.
        shell()->setBottomBar(bottomBar(primary_, backLink_, QStringLiteral("返回登录"), false));
        break;
    case AuthFlowState::kCodeStep:
        shell()->setBody(verifyBody());
        // Without a bar primary_ and backLink_ stay null, and render() passes over them.
        shell()->setBottomBar(nullptr);
        break;
    default:
        shell()->setBody(finishBody());
        shell()->setBottomBar(bottomBar(primary_, backLink_, QStringLiteral("返回上一步"), false));
        break;
    }
}

QWidget *RegisterFlowPage::profileBody()
{
    auto *body = new QWidget;
    auto *items = new QVBoxLayout(body);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(0);
    struct Row
    {
        const char *key;
        QString label;
        QString hint;
    };
    const Row rows[4] = {{"authFieldRowNickname", QStringLiteral("昵称"), QStringLiteral("请填写昵称")},
                         {"authFieldRowEmail", QStringLiteral("邮箱"), QStringLiteral("请填写邮箱")},
                         {"authFieldRowPassword", QStringLiteral("密码"), QStringLiteral("请填写密码")},
                         {"authFieldRowPasswordConfirm", QStringLiteral("确认"), QStringLiteral("再次填写密码")}};
    const std::function<void(const QString &)> setters[4] = {
        [this](const QString &t) { controller_->setNickname(t); },
        [this](const QString &t) { controller_->setEmail(t); },
        [this](const QString &t) { controller_->setPassword(t); },
        [this](const QString &t) { controller_->setConfirmation(t); }};
    // The controller keeps the fields across steps, so a form built again starts with what was
    // typed before.
    const QString values[4] = {controller_->nickname(), controller_->email(), controller_->password(),
                               controller_->confirmation()};
    for (int i = 0; i < 4; ++i) {
        AuthFieldSpec spec;
        spec.key = QString::fromLatin1(rows[i].key);
        spec.label = rows[i].label;
        spec.hint = rows[i].hint;
        spec.onChanged = setters[i];
        // Row 3 is the last, so its key finishes the form; rows 0 to 2 lead on to the next one.
        spec.textInputAction = i == 3 ? AuthInputAction::done : AuthInputAction::next;
        if (i == 0)
            spec.maxLength = kRegisterNicknameMax;
        if (i == 1) {
            spec.keyboardType = AuthKeyboard::email;
            spec.sensitive = true;
        }
        if (i >= 2) {
            spec.obscure = true;
            spec.sensitive = true;
            // Enter in either password row submits. This road goes past the button, so begin()
            // makes its own checks. The returned task may be dropped: a QCoro coroutine runs on
            // without it.
            spec.onSubmitted = [this](const QString &) { controller_->begin(); };
        }
        rows_[i] = new AuthFieldRow(theme(), spec, body);
        rows_[i]->setText(values[i]);
        items->addWidget(rows_[i]);
    }
    items->addSpacing(8);
    items->addWidget(policyHint(body));
    items->addWidget(agreement(body));
    error_ = errorLine(body);
    items->addWidget(signinSpaced(error_, 12));
    items->addStretch(1);
    return body;
}

QWidget *RegisterFlowPage::agreement(QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *items = new QVBoxLayout(block);
    items->setContentsMargins(0, 12, 0, 0);
    items->setSpacing(0);
    // The row flips the controller, not the box. setAgreed() emits changed, render() ticks the
    // box, the box's toggled signal calls setAgreed() with the same value, and that call returns
    // at once.
    agreeRow_ = new RegisterAgreeRow([this] { controller_->setAgreed(!controller_->agreed()); }, block);
    auto *row = new QHBoxLayout(agreeRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    auto *box = new RegisterAgreeBox(theme().colours().textHint, agreeRow_);
    // A click or key press on the box itself comes in this way, with the box already in its new
    // state.
    connect(box, &QAbstractButton::toggled, this, [this](bool on) { controller_->setAgreed(on); });
    agree_ = box;
    row->addWidget(box);
    const QFont font = theme().font(OvixTextRole::bodySmall);
    auto *text = signinLabel(font, theme().colours().textSecondary, QString(), agreeRow_);
    // Without wrapping, the box and the two labels stay on one line; the stretches at both ends
    // centre them.
    text->setWordWrap(false);
    text->setText(QStringLiteral("我已阅读并同意"));
    row->addWidget(text);
    auto *title = signinLabel(font, theme().colours().link, QStringLiteral("registerAgreementTitle"), agreeRow_);
    title->setWordWrap(false);
    title->setText(QStringLiteral("《服务协议》"));
    row->addWidget(title);
    row->addStretch(1);
    items->addWidget(agreeRow_);
    items->addSpacing(4);
    QFont small = font;
    small.setPixelSize(12);
    auto *note = signinLabel(small, theme().colours().textHint, QStringLiteral("registerAgreementNote"), block);
    note->setText(QStringLiteral("本页面收集的信息仅用于注册账号"));
    note->setAlignment(Qt::AlignHCenter);
    items->addWidget(note);
    return block;
}

QWidget *RegisterFlowPage::verifyBody()
{
    // Each visit to the code step gets a new panel. While the step lasts, render() keeps this one
    // and passes it a changed action id.
    panel_ = new VerifyCodePanel(theme(), controller_->verifySetup(controller_->email()), controller_->verifyCalls(),
                                 timers());
    return panel_;
}

QWidget *RegisterFlowPage::finishBody()
{
    auto *body = new QWidget;
    auto *items = new QVBoxLayout(body);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(0);
    auto *centre = new QWidget(body);
    const int height = window() ? window()->height() : 620;
    // Gives the stretches room to centre the message, from the window height at the time the step
    // is built. A height of 620 gives 620 - 56 - 180 = 384; 400 gives 164, raised to 240; 1000
    // gives 764, cut to 720.
    centre->setMinimumHeight(std::clamp(height - 56 - 180, 240, 720));
    auto *column = new QVBoxLayout(centre);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    // The mark sits in a wrapper that also holds the 16-pixel gap below it, so hiding the wrapper
    // removes both.
    finishCheck_ = new QWidget(centre);
    auto *checkColumn = new QVBoxLayout(finishCheck_);
    checkColumn->setContentsMargins(0, 0, 0, 16);
    checkColumn->addWidget(new RegisterDoneMark(finishCheck_), 0, Qt::AlignHCenter);
    column->addWidget(finishCheck_);
    QFont font = theme().font(OvixTextRole::bodyLarge);
    finishText_ = signinLabel(font, theme().colours().textPrimary, QStringLiteral("registerFinishText"), centre);
    finishText_->setAlignment(Qt::AlignHCenter);
    column->addWidget(finishText_);
    error_ = errorLine(centre);
    error_->setAlignment(Qt::AlignHCenter);
    column->addWidget(signinSpaced(error_, 12));
    column->addStretch(1);
    items->addWidget(centre);
    return body;
}

void RegisterFlowPage::render()
{
    // Filling the new step's fields reports them back; the step is rendered once it is built.
    if (building_)
        return;
    RegisterFlowController &c = *controller_;
    // Each keystroke comes through here. Building on a step change alone keeps the field the user
    // is typing in alive.
    if (builtStep_ != c.step()) {
        // The rows are made one by one: when row 0 reports its text, rows 1 to 3 are still null,
        // and a nested render would dereference them.
        building_ = true;
        build();
        building_ = false;
    }
    const bool busy = c.busy();
    if (error_)
        showError(error_, c.error());
    if (c.step() == AuthFlowState::kFormStep) {
        const QString values[4] = {c.nickname(), c.email(), c.password(), c.confirmation()};
        for (int i = 0; i < 4; ++i) {
            // Typed text is already in the controller, so the row it came from compares equal and
            // is not written over.
            if (rows_[i]->text() != values[i])
                rows_[i]->setText(values[i]);
        }
        // A real change emits toggled and goes back to setAgreed(), which ignores the value it
        // already has.
        agree_->setChecked(c.agreed());
        agree_->setEnabled(!busy);
        agreeRow_->setEnabled(!busy);
        primary_->setText(QStringLiteral("注册"));
        primary_->setAccessibleName(QStringLiteral("注册"));
        // The empty function leaves the button without an action until the profile is complete and
        // agreed.
        primary_->setAction(c.profileReady() ? std::function<void()>([this] { controller_->begin(); }) : nullptr);
    } else if (c.step() == AuthFlowState::kCodeStep) {
        // A resend can give the flow another action id. The step stays the same, so the panel is
        // told of it instead of being built again.
        if (panel_ && panel_->controller().setup().actionId != c.actionId())
            panel_->controller().setActionId(c.actionId());
    } else {
        // The mark shows whenever no request runs, after a failed completion too, since the code
        // step is already behind the user; the error then turns the button's label from 完成 to 重试.
        finishCheck_->setVisible(!busy);
        QFont font = finishText_->font();
        font.setWeight(busy ? QFont::Normal : QFont::DemiBold);
        finishText_->setFont(font);
        finishText_->setText(busy ? QStringLiteral("正在完成注册…") : QStringLiteral("验证已完成"));
        const QString label = c.error() ? QStringLiteral("重试") : QStringLiteral("完成");
        primary_->setText(label);
        primary_->setAccessibleName(label);
        primary_->setAction(busy ? nullptr : std::function<void()>([this] { controller_->finish(); }));
    }
    if (primary_)
        primary_->setBusy(busy);
    // The link has no action while busy, so it cannot change the step under a running request.
    if (backLink_)
        backLink_->setAction(busy ? nullptr : std::function<void()>([this] { controller_->back(); }));
}

} // namespace orvane
