#pragma once

#include "holds/access_hold.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

namespace orvane {

class SecurityEventStore;

inline const QString kAuthFlowNoDeviceText = QStringLiteral("缺少设备标识");
inline const QString kAuthFlowMismatchText = QStringLiteral("两次输入的密码不一致");
inline const QString kAuthFlowPolicyHint = QStringLiteral("至少 8 位，须同时包含字母、数字和特殊字符");
inline constexpr qint64 kAuthFlowNoDeviceCode = 40000;

// Where a registration or reset reads this installation's device id.
using AuthDeviceIdSource = std::function<QCoro::Task<QString>()>;
// The security-event store's anonymous id of this installation.
AuthDeviceIdSource securityStoreDeviceId(std::shared_ptr<SecurityEventStore> store);
// The same over the program's own store.
AuthDeviceIdSource programDeviceId();

// The trimmed device id; an empty one fails as a refused request (status 400, code 40000),
// so the flows explain it like any server refusal.
QCoro::Task<QString> authFlowDeviceId(AuthDeviceIdSource source);

// Tells the home's security-event reporter of a failed "send_code" or "reset" call; without
// a reporter nobody is told. Reporting never fails.
void reportAuthFlowFailure(const std::exception_ptr &failure, const QString &flow);
// A new password the reset form refused before asking the server.
void reportWeakResetPassword();

// A ban or lock answer goes to the hold callback; true when it took the failure.
bool handAuthFlowHold(const std::exception_ptr &failure, const std::function<void(AccessHold)> &onAccessHold);

} // namespace orvane
