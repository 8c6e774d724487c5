#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>

namespace orvane {

class SecurityEventStore;

inline const QString kAuthFlowNoDeviceText = QStringLiteral("缺少设备标识");
inline constexpr qint64 kAuthFlowNoDeviceCode = 40000;

// Where a sign-in, registration or reset reads this installation's device id.
using AuthDeviceIdSource = std::function<QCoro::Task<QString>()>;
// The security-event store's anonymous id of this installation.
AuthDeviceIdSource securityStoreDeviceId(std::shared_ptr<SecurityEventStore> store);
// The same over the program's own store.
AuthDeviceIdSource programDeviceId();
// The id a sign-in sends, over the program's own store: the hashed machine id, else the
// store's anonymous id.
AuthDeviceIdSource programStableDeviceId();

// The trimmed device id; an empty one fails as a refused request (status 400, code 40000),
// so every auth road explains it like any server refusal.
QCoro::Task<QString> authFlowDeviceId(AuthDeviceIdSource source);

} // namespace orvane
