/*
 * Gives the step pages their shared parts: it picks the shell, builds widgets such as the error
 * line and the bottom bar, and handles back requests. The shell's back action calls the flow state
 * directly, while Escape goes to the page stack, for which the page registers a pop guard that
 * asks the state. The state is not owned here and may be destroyed first, so both paths hold it
 * through a QPointer.
 */
#include "desktop/signin/flows/auth_flow_page.h"

#include "ui/kit/ovix_button.h"
#include "ui/nav/page_stack.h"
#include "desktop/signin/flows/auth_flow_frame.h"
#include "desktop/signin/flows/auth_flow_state.h"
#include "desktop/signin/flows/auth_flow_support.h"
#include "desktop/signin/flows/auth_text_button.h"
#include "desktop/signin/flows/signin_label.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"
#include "desktop/signin/dsk_signin_chrome.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

// The theme is copied so that widgets built later do not depend on the caller's object. The state
// and a timer source passed in options are only pointed to; the timer source has to outlive its
// use through timers().
AuthFlowPage::AuthFlowPage(const OvixTheme &theme, const QString &key, const QString &title, AuthFlowState &state,
                           const AuthFlowPageOptions &options, QWidget *parent)
    : QWidget(parent), theme_(std::make_unique<OvixTheme>(theme)), state_(&state),
      timers_(options.timers ? options.timers : &systemTimers())
{
    setObjectName(key);
    // A click can give the page itself the focus, so Escape still arrives in keyPressEvent() when
    // no field has it.
    setFocusPolicy(Qt::ClickFocus);
    if (options.desktopChrome)
        shell_ = new DskAuthChrome(*theme_, title, state.step(), options.ports, options.macos, this);
    else
        shell_ = new AuthFlowFrame(*theme_, title, state.step(), this);
    shell_->setBackAction([this] {
        if (state_)
            state_->back();
    });
    auto *fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(shell_);
}

// Defined here because the header only forward-declares OvixTheme, and unique_ptr needs the
// complete type to delete it.
AuthFlowPage::~AuthFlowPage() = default;

TimerSource &AuthFlowPage::timers() const
{
    return *timers_;
}

bool AuthFlowPage::closeWith(const QVariant &result)
{
    PageRoute *route = PageRoute::of(this);
    // The route must belong to this very page, not to one that merely contains it, and the stack
    // must be able to pop. Otherwise nothing is closed and the result is dropped.
    if (!route || route->page() != this || !route->stack() || !route->stack()->canPop())
        return false;
    route->stack()->remove(route, result);
    return true;
}

QLabel *AuthFlowPage::errorLine(QWidget *parent)
{
    QFont font = theme_->font(OvixTextRole::bodySmall);
    QLabel *line = signinLabel(font, OvixColors::danger(), QStringLiteral("authFlowError"), parent);
    return line;
}

void AuthFlowPage::showError(QLabel *line, const std::optional<QString> &error)
{
    line->setText(error.value_or(QString()));
    // Hides the parent box, not just the line, so the spacing inside it goes as well. Each error
    // line therefore needs a box of its own, or its siblings would vanish with it.
    if (QWidget *box = line->parentWidget())
        box->setVisible(error.has_value());
}

// Hands both buttons back through the reference parameters; the primary one starts without a
// caption. The bar is created without a parent, so the caller has to pass it on to an owner, such
// as the shell's setBottomBar().
QWidget *AuthFlowPage::bottomBar(OvixButton *&primary, OvixButton *&backLink, const QString &backLabel,
                                 bool smallButton)
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("authBottomBar"));
    auto *items = new QVBoxLayout(bar);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(8);
    OvixButtonLook look{OvixButtonVariant::filled, smallButton ? OvixButtonSize::small : OvixButtonSize::medium};
    look.width = 180;
    if (!smallButton)
        look.cornerRadius = 8;
    primary = new OvixButton(*theme_, QString(), look, defaultMotionGate(), bar);
    primary->setKey(QStringLiteral("authPrimaryButton"));
    items->addWidget(primary, 0, Qt::AlignHCenter);
    auto *links = new QWidget(bar);
    links->setObjectName(QStringLiteral("authModeLinks"));
    auto *row = new QHBoxLayout(links);
    row->setContentsMargins(0, 0, 0, 0);
    backLink = authTextButton(*theme_, backLabel, QStringLiteral("authBackLink"), links);
    row->addWidget(backLink, 0, Qt::AlignHCenter);
    items->addWidget(links, 0, Qt::AlignHCenter);
    return bar;
}

QLabel *AuthFlowPage::policyHint(QWidget *parent)
{
    QFont font = theme_->font(OvixTextRole::bodySmall);
    font.setPixelSize(12);
    QLabel *hint = signinLabel(font, theme_->colours().textSecondary, QStringLiteral("passwordPolicyHint"), parent);
    hint->setText(kAuthFlowPolicyHint);
    return hint;
}

void AuthFlowPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page can be shown repeatedly, and the flag keeps it from adding a second guard. It is set
    // only once the page's own route is found, so a show without one leaves the next show to try
    // again.
    if (guarded_)
        return;
    PageRoute *route = PageRoute::of(this);
    if (!route || route->page() != this)
        return;
    guarded_ = true;
    QPointer<AuthFlowState> state = state_;
    // Captures the QPointer and not the page, so the guard can still be called after either is
    // gone; without a state it lets the pop through.
    route->addPopGuard([state] { return !state || state->allowWindowBack(); });
}

void AuthFlowPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        PageRoute *route = PageRoute::of(this);
        // Escape is used up only while this page's route is the current one. In other cases it
        // goes to QWidget, which ignores it and so passes it to the parent.
        if (route && route->page() == this && route->isCurrent()) {
            route->stack()->maybePop();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void AuthFlowPage::mousePressEvent(QMouseEvent *event)
{
    QWidget *bar = shell_->bottomBar();
    // The event position is in page coordinates and has to be mapped into the bar's before it is
    // compared with the bar's rect.
    const bool inBar = bar && bar->isVisible()
                    && bar->rect().contains(bar->mapFrom(this, event->position().toPoint()));
    if (!inBar) {
        // Clears the focus only from a descendant of the page; a focused widget elsewhere keeps
        // it.
        if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
            focused->clearFocus();
    }
    QWidget::mousePressEvent(event);
}

} // namespace orvane
