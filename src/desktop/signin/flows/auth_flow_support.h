#pragma once

#include "holds/access_hold.h"
#include "signin/auth_device_id.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

namespace orvane {

inline const QString kAuthFlowMismatchText = QStringLiteral("两次输入的密码不一致");
inline const QString kAuthFlowPolicyHint = QStringLiteral("至少 8 位，须同时包含字母、数字和特殊字符");

// Tells the home's security-event reporter of a failed "send_code" or "reset" call; without
// a reporter nobody is told. Reporting never fails.
void reportAuthFlowFailure(const std::exception_ptr &failure, const QString &flow);
// A new password the reset form refused before asking the server.
void reportWeakResetPassword();

// A ban or lock answer goes to the hold callback; true when it took the failure.
bool handAuthFlowHold(const std::exception_ptr &failure, const std::function<void(AccessHold)> &onAccessHold);

} // namespace orvane
