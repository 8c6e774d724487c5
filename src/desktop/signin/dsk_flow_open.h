#pragma once

#include "holds/access_hold.h"
#include "desktop/signin/flows/auth_flow_support.h"
#include "core/records/auth_records.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>
#include <memory>

namespace orvane {

class CoreClient;
class DskSignInWindow;

// What the registration and reset opened from the sign-in window call and hand over.
struct DskFlowCalls
{
    std::shared_ptr<CoreClient> core;
    std::function<QCoro::Task<void>(SessionInfo)> loggedIn;
    std::function<void()> registered;
    std::function<void(AccessHold)> onAccessHold;
    AuthDeviceIdSource deviceId;
};

// Points the window's "注册" and "找回密码" links at the flows: each opens as a page above the
// window, in its chrome, and the window takes what the page closes with.
void dskWireAuthFlows(DskSignInWindow &window, DskFlowCalls calls);

QCoro::Task<void> dskOpenRegister(QPointer<DskSignInWindow> window, DskFlowCalls calls);
QCoro::Task<void> dskOpenForgot(QPointer<DskSignInWindow> window, DskFlowCalls calls);

} // namespace orvane
