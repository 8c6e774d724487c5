/*
 * Runs a host callback as a coroutine and turns its outcome, exceptions included, into a bool.
 */
#include "lumet/lumet_actions.h"

#include "core/base/debug_log.h"
#include "core/transport/errors.h"

namespace orvane {

QCoro::Task<bool> runHostAction(LumetAction action, QString label)
{
    if (!action)
        co_return true;
    try {
        // Awaiting inside the try also catches failures thrown after the action suspends.
        co_await action();
        co_return true;
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("while running host action %1: %2").arg(label, failureText(failure)));
    } catch (...) {
        debugLog(QStringLiteral("while running host action %1: unknown failure").arg(label));
    }
    co_return false;
}

} // namespace orvane
