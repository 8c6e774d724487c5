#pragma once

#include "core/async/deadline.h"
#include "core/transport/errors.h"
#include "desktop/boot/boot_trace.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <exception>
#include <optional>

namespace orvane {

inline constexpr std::chrono::milliseconds kBootStepLimit{15'000};

// The failure's class name as the trace shows it: stable across runs, without namespaces.
QString bootFailureName(const std::exception_ptr &failure);

namespace boot_detail {

// The operation's own outcome, caught inside, so that a TimeoutException out of the race can
// only be the step's limit (an operation may fail with a time-out of its own).
template<typename T>
struct StepOutcome
{
    std::optional<T> value;
    std::exception_ptr error;
};

template<typename T>
QCoro::Task<StepOutcome<T>> capture(QCoro::Task<T> operation)
{
    StepOutcome<T> outcome;
    try {
        outcome.value = co_await std::move(operation);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

QCoro::Task<StepOutcome<bool>> captureVoid(QCoro::Task<void> operation);

// Traces the end of a step; true when the step yields its value.
template<typename T>
bool finish(BootTraceRing &ring, const QString &stage, Instant started, const std::optional<StepOutcome<T>> &outcome)
{
    if (!outcome) {
        ring.trace(stage, QStringLiteral("err"), QStringLiteral("timeout"));
        ring.dump();
        return false;
    }
    if (outcome->error) {
        ring.trace(stage, QStringLiteral("err"), bootFailureName(outcome->error));
        ring.dump();
        return false;
    }
    const auto elapsedMs = (ring.clock().nowMicros() - started) / 1000;
    ring.trace(stage, QStringLiteral("ok"), QString::number(elapsedMs) + QStringLiteral("ms"));
    return true;
}

template<typename T>
QCoro::Task<std::optional<StepOutcome<T>>> race(QCoro::Task<StepOutcome<T>> captured, std::chrono::milliseconds limit,
                                                BootTraceRing *ring)
{
    // The step does not cancel the operation at the limit: it runs on inside the race and
    // owns its state there; whatever it yields later is dropped.
    try {
        co_return co_await withTimeout(std::move(captured), limit, {}, ring->timers());
    } catch (const TimeoutException &) {
        co_return std::nullopt;
    }
}

} // namespace boot_detail

// A traced start-up step: "take", then "ok <ms>ms", "err timeout" or "err <failure type>"
// (the last two dump the ring). Never fails. The ring must outlive the step's limit.
QCoro::Task<void> bootStep(QString stage, QCoro::Task<void> operation, std::chrono::milliseconds limit = kBootStepLimit,
                           BootTraceRing *ring = &BootTraceRing::mainEngine());

// Like bootStep; yields the operation's value, or none after a failure or the limit.
template<typename T>
QCoro::Task<std::optional<T>> bootWithin(QString stage, QCoro::Task<T> operation,
                                         std::chrono::milliseconds limit = kBootStepLimit,
                                         BootTraceRing *ring = &BootTraceRing::mainEngine())
{
    ring->trace(stage, QStringLiteral("take"));
    const Instant started = ring->clock().nowMicros();
    auto outcome = co_await boot_detail::race<T>(boot_detail::capture<T>(std::move(operation)), limit, ring);
    if (!boot_detail::finish<T>(*ring, stage, started, outcome))
        co_return std::nullopt;
    std::optional<T> value = std::move(outcome->value);
    co_return value;
}

} // namespace orvane
