#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

namespace orvane {

using LumetAction = std::function<QCoro::Task<void>()>;

// What the prompts hand back to the host: the user's three decisions.
struct LumetActions
{
    LumetAction install;
    LumetAction skip;
    LumetAction refresh;
};

// Runs a host action; true when it completed, false when it failed. A failure does not escape:
// it goes to the log as "while running host action <label>". The labels are "install", "skip",
// "refresh" and "retry". A missing action completes at once.
QCoro::Task<bool> runHostAction(LumetAction action, QString label);

} // namespace orvane
