#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class SecurityEventStore;

// Answers the operating system's machine id; may fail.
using MachineIdSource = std::function<QByteArray()>;

// QSysInfo::machineUniqueId().
QByteArray systemMachineId();

// The machine id as the sign-in may use it: trimmed, without surrounding braces, 1 to 128
// characters and not the well-known placeholder id; none otherwise.
std::optional<QString> usableMachineId(const QString &raw);

// The machine id never leaves the program as it is: the server gets a keyed hash of it that
// stays the same across runs but cannot be matched with the id other programs see.
QString hashedMachineId(const QString &machineId);

// The device id a sign-in sends: the hashed machine id, else the store's anonymous id, else "".
QCoro::Task<QString> resolveStableDeviceId(std::shared_ptr<SecurityEventStore> store,
                                           MachineIdSource machineId = systemMachineId);

} // namespace orvane
