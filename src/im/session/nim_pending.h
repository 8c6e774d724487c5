#pragma once

#include <coroutine>
#include <exception>
#include <vector>

namespace orvane {

// A one-shot completion that any number of coroutines can wait for: the shared outcome of
// one sign-in attempt or one key load. Whoever waits keeps the object alive (a named
// shared_ptr in its own frame); the awaiter only points at it.
class NimPending
{
public:
    NimPending() = default;
    NimPending(const NimPending &) = delete;
    NimPending &operator=(const NimPending &) = delete;

    bool done() const { return done_; }
    const std::exception_ptr &error() const { return error_; }

    // Marks the outcome and resumes every waiter, in the order they started waiting.
    void finish(std::exception_ptr error = {});

    struct Awaiter
    {
        NimPending *pending;
        bool await_ready() const noexcept { return pending->done_; }
        void await_suspend(std::coroutine_handle<> handle) { pending->waiters_.push_back(handle); }
        void await_resume() const noexcept {}
    };
    // Completes when finish() has run; read error() afterwards.
    Awaiter wait() { return Awaiter{this}; }

private:
    bool done_ = false;
    std::exception_ptr error_;
    std::vector<std::coroutine_handle<>> waiters_;
};

} // namespace orvane
