/*
 * Runs a start-up step under a time limit and records how it ended. The operation is first wrapped
 * so that its own exception becomes data, then raced against the limit, and the result is traced
 * with the time since the start. A failure is named by its class, found by rethrowing the stored
 * exception.
 */
#include "desktop/boot/boot_step.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace orvane {

namespace {

QString demangledName(const std::type_info &type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                 std::free);
    // Falls back to the mangled name if demangling fails. Otherwise "orvane::TimeoutException" is
    // cut to "TimeoutException".
    QString text = QString::fromLatin1(status == 0 && name ? name.get() : type.name());
    // Namespaces differ between builds of the same class (anonymous ones, inline ABI tags).
    const qsizetype scope = text.lastIndexOf(QStringLiteral("::"));
    if (scope >= 0)
        text = text.mid(scope + 2);
    return text;
}

} // namespace

QString bootFailureName(const std::exception_ptr &failure)
{
    if (!failure)
        return QStringLiteral("unknown");
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        // The caught reference is polymorphic, so typeid gives the thrown class, not
        // std::exception.
        return demangledName(typeid(error));
    } catch (...) {
        const std::type_info *type = abi::__cxa_current_exception_type();
        return type ? demangledName(*type) : QStringLiteral("unknown");
    }
}

namespace boot_detail {

QCoro::Task<StepOutcome<bool>> captureVoid(QCoro::Task<void> operation)
{
    StepOutcome<bool> outcome;
    try {
        co_await std::move(operation);
        // A void operation yields nothing to store, so true marks that it completed.
        outcome.value = true;
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

} // namespace boot_detail

QCoro::Task<void> bootStep(QString stage, QCoro::Task<void> operation, std::chrono::milliseconds limit,
                           BootTraceRing *ring)
{
    ring->trace(stage, QStringLiteral("take"));
    const Instant started = ring->clock().nowMicros();
    const auto outcome =
        co_await boot_detail::race<bool>(boot_detail::captureVoid(std::move(operation)), limit, ring);
    boot_detail::finish<bool>(*ring, stage, started, outcome);
}

} // namespace orvane
