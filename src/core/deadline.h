#pragma once

#include "core/errors.h"
#include "core/time_source.h"

#include <QCoro/QCoroTask>
#include <coroutine>
#include <optional>

namespace orvane {

namespace detail {

template<typename T>
struct RaceState
{
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool settled = false;
    std::coroutine_handle<> waiter;
    std::unique_ptr<Timer> timer;

    void settle()
    {
        if (timer)
            timer->stop();
        if (auto waiting = std::exchange(waiter, {}))
            waiting.resume();
    }
};

// Holds a plain pointer on purpose: GCC 12 may destroy an awaiter temporary twice when its
// await_resume throws, so an awaiter must own nothing.
template<typename T>
struct RaceAwaiter
{
    RaceState<T> *state;
    bool await_ready() const noexcept { return state->settled; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
    T await_resume()
    {
        if (state->error)
            std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*state->value);
    }
};

template<typename T>
QCoro::Task<void> runInto(QCoro::Task<T> task, std::shared_ptr<RaceState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->value = true;
        } else {
            state->value = co_await std::move(task);
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    if (!state->settled) {
        state->settled = true;
        state->settle();
    }
}

} // namespace detail

// Awaits the task for at most `limit`. When the limit runs out first this fails with
// TimeoutException(what); the task keeps running on its own and its late result is dropped,
// so it must own everything it touches.
template<typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit, QString what = {},
                           TimerSource &timers = systemTimers())
{
    auto state = std::make_shared<detail::RaceState<T>>();
    std::weak_ptr<detail::RaceState<T>> weak = state;
    state->timer = timers.createTimer([weak, what, limit] {
        auto s = weak.lock();
        if (!s || s->settled)
            return;
        s->settled = true;
        s->error = std::make_exception_ptr(TimeoutException(
            what.isEmpty() ? QStringLiteral("after %1 ms").arg(limit.count()) : what));
        s->settle();
    });
    state->timer->start(limit);
    detail::runInto<T>(std::move(task), state);
    co_return co_await detail::RaceAwaiter<T>{state.get()};
}

} // namespace orvane
