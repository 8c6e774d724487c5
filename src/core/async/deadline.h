#pragma once

#include "core/async/one_shot.h"
#include "core/transport/errors.h"
#include "core/base/time_source.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <type_traits>

namespace orvane {

namespace async_detail {

// What the race leaves behind: owned by both the waiting call and the task that runs on,
// so either may finish first.
template<typename T>
struct RaceState
{
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    OneShot done{OneShot::Resume::Inline}; // the waiter goes on as it would after co_await task
    std::unique_ptr<Timer> timer;

    void settle(std::exception_ptr error)
    {
        if (timer)
            timer->stop();
        done.settle(std::move(error));
    }
};

template<typename T>
QCoro::Task<void> runInto(QCoro::Task<T> task, std::shared_ptr<RaceState<T>> state)
{
    std::exception_ptr error;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->value = true;
        } else {
            state->value = co_await std::move(task);
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!state->done.settled())
        state->settle(error);
}

} // namespace async_detail

// Awaits the task for at most `limit`. When the limit runs out first this fails with
// TimeoutException(what); the task keeps running on its own and its late result is dropped,
// so it must own everything it touches.
template<typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit, QString what = {},
                           TimerSource &timers = systemTimers())
{
    auto state = std::make_shared<async_detail::RaceState<T>>();
    std::weak_ptr<async_detail::RaceState<T>> weak = state;
    state->timer = timers.createTimer([weak, what, limit] {
        auto s = weak.lock();
        if (!s || s->done.settled())
            return;
        s->settle(std::make_exception_ptr(
            TimeoutException(what.isEmpty() ? QStringLiteral("after %1 ms").arg(limit.count()) : what)));
    });
    state->timer->start(limit);
    async_detail::runInto<T>(std::move(task), state);
    co_await state->done;
    if constexpr (!std::is_void_v<T>) {
        T value = std::move(*state->value); // only this call reads it
        co_return value;
    }
}

} // namespace orvane
