/*
 * Awaits the task in a wrapper coroutine that owns it and its label by value, so both outlive the
 * caller and no exception escapes.
 */
#include "app/home/home_detached.h"

#include "core/base/debug_log.h"
#include "desktop/boot/boot_step.h"

namespace orvane {
namespace {

QCoro::Task<void> homeDetachedRun(QCoro::Task<void> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (...) {
        debugLog(what + QStringLiteral(" failed: ") + bootFailureName(std::current_exception()));
    }
}

} // namespace

void runHomeDetached(QCoro::Task<void> task, QString what)
{
    homeDetachedRun(std::move(task), std::move(what));
}

} // namespace orvane
