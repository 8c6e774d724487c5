#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace orvane {

// Starts a task that nobody awaits; a failure is written to the debug log by its type only
// (its text may carry what the log must not).
void runHomeDetached(QCoro::Task<void> task, QString what);

} // namespace orvane
