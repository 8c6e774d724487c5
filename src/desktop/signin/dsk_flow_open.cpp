/*
 * Opens registration and password reset as pages on the stack that holds the sign-in window, and
 * carries what a page closes with back to the window's controller. dskWireAuthFlows installs the
 * openers as link callbacks. Each opener copies its calls into the flow's own struct, pushes the
 * page and suspends until that page closes.
 */
#include "desktop/signin/dsk_flow_open.h"

#include "ui/nav/page_stack.h"
#include "desktop/signin/flows/register_flow_page.h"
#include "desktop/signin/flows/reset_flow_page.h"
#include "ui/theme/ovix_theme.h"
#include "desktop/signin/dsk_signin_window.h"

namespace orvane {

namespace {

AuthFlowPageOptions dskFlowOptions(const DskSignInWindow &window)
{
    AuthFlowPageOptions options;
    options.desktopChrome = true;
    options.ports = window.ports();
    options.macos = false;
    return options;
}

} // namespace

void dskWireAuthFlows(DskSignInWindow &window, DskFlowCalls calls)
{
    QPointer<DskSignInWindow> self(&window);
    window.setOnOpenRegister([self, calls] { dskOpenRegister(self, calls); });
    window.setOnOpenForgot([self, calls] { dskOpenForgot(self, calls); });
}

// The parameters are taken by value so that the coroutine frame owns them across the co_await,
// even if the callback that started it is gone.
QCoro::Task<void> dskOpenRegister(QPointer<DskSignInWindow> window, DskFlowCalls calls)
{
    PageStack *stack = window ? PageStack::of(window) : nullptr;
    if (!stack)
        co_return;
    RegisterFlowCalls flow;
    flow.core = calls.core;
    flow.signedIn = calls.loggedIn;
    flow.registered = calls.registered;
    flow.onAccessHold = calls.onAccessHold;
    flow.deviceId = calls.deviceId;
    auto *page = new RegisterFlowPage(ovixSnowTheme(), std::move(flow), dskFlowOptions(*window));
    const QVariant result = co_await stack->push(page, {QStringLiteral("register")});
    // The window may have been destroyed during the wait, so the pointer is tested again. A page
    // closed with no prefill yields another type and leaves the form as it was.
    if (window && result.metaType() == QMetaType::fromType<RegisterLoginPrefill>())
        window->controller().takeRegisterPrefill(result.value<RegisterLoginPrefill>().email);
}

QCoro::Task<void> dskOpenForgot(QPointer<DskSignInWindow> window, DskFlowCalls calls)
{
    PageStack *stack = window ? PageStack::of(window) : nullptr;
    if (!stack)
        co_return;
    ResetFlowCalls flow;
    flow.core = calls.core;
    flow.onAccessHold = calls.onAccessHold;
    flow.deviceId = calls.deviceId;
    auto *page = new ResetFlowPage(ovixSnowTheme(), std::move(flow), dskFlowOptions(*window));
    const QVariant result = co_await stack->push(page, {QStringLiteral("forgot")});
    // An empty string passes this test, but takeResetNotice ignores it.
    if (window && result.metaType() == QMetaType::fromType<QString>())
        window->controller().takeResetNotice(result.toString());
}

} // namespace orvane
