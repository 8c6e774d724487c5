/*
 * Assembles the sign-in window from the page arguments and the desktop dependencies, and offers
 * the same assembly as a factory. The arguments feed both the window itself and the calls given to
 * its registration and reset links.
 */
#include "desktop/signin/dsk_signin_page.h"

#include "ui/theme/ovix_theme.h"
#include "desktop/signin/dsk_flow_open.h"
#include "desktop/signin/dsk_signin_window.h"
#include "signin/auth_device_id.h"

namespace orvane {

QWidget *makeDskSignInWindow(const SignInPageArgs &args, const DskSignInWindowDeps &deps)
{
    SignInArgs signIn;
    signIn.core = args.core;
    signIn.loggedIn = args.loggedIn;
    signIn.registered = args.registered;
    signIn.onAccessHold = args.onAccessHold;
    signIn.deviceId = programStableDeviceId();
    signIn.sources = args.sources;
    signIn.sourceStore = deps.sourceStore;
    // The window's panels keep their own light and dark colours whatever the skin.
    DskPorts ports = deps.hold ? createDskPorts(deps.ports, *deps.hold) : createDskPorts(deps.ports);
    auto *window = new DskSignInWindow(ovixSnowTheme(), std::move(signIn), std::move(ports));
    // Wiring comes after construction because it sets callbacks on the finished window.
    dskWireAuthFlows(*window, DskFlowCalls{args.core, args.loggedIn, args.registered, args.onAccessHold,
                                           programDeviceId()});
    return window;
}

std::function<QWidget *(const SignInPageArgs &)> dskSignInPageFactory(DskSignInWindowDeps deps)
{
    // The dependencies are copied into the closure, so the factory can outlive its caller's copy
    // and build a new window on each call.
    return [deps](const SignInPageArgs &args) { return makeDskSignInWindow(args, deps); };
}

} // namespace orvane
