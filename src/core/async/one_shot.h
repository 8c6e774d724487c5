#pragma once

// The program's async toolkit: a one-shot completion (this file), a wait scope that ends
// abandoned waits, a Qt signal awaited once, a deadline race, a sleep on the injected
// timers, single-flight sharing and a write chain. Nothing else hand-writes an awaiter.
//
// Lifetime rule: a QObject that can die during a call guards with QPointer and checks it
// after every co_await. Detached work that must finish after its caller is gone runs as a
// static coroutine over a shared_ptr state; every timed-out step that keeps running owns
// its state that way too.

#include "core/transport/errors.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <utility>

namespace orvane {

// A wait that ended because what it waited on went away (its owner, a sender, a context).
class AbandonedError : public Failure
{
public:
    using Failure::Failure;
};

// A one-shot completion, with an optional failure as its outcome, that any number of
// coroutines can await, resumed in the order they started waiting. By default they are
// resumed from the event loop, never inside settle(): whoever settles it (a signal's
// emitter, an abort()) is not re-entered. A handle: copies share one completion, and a
// waiting frame keeps it alive by holding a copy.
class OneShot
{
    struct State;

public:
    enum class Resume {
        Queued, // from the event loop, after settle() has returned
        // Inside settle(), as co_await on a task would: for a completion that is itself the
        // end of a coroutine or a timer's callback, where the waiters are its continuation.
        Inline,
    };

    explicit OneShot(Resume resume = Resume::Queued);

    bool settled() const;
    // The failure it was settled with (or AbandonedError), null while open or on success.
    std::exception_ptr error() const;

    // Marks the outcome once; later calls are ignored.
    void settle(std::exception_ptr error = {});
    // Ends every wait, present and future, with AbandonedError, resuming the present ones at
    // once (also those whose resume was queued but has not run): for an owner that is being
    // destroyed, whose queued turns would come too late. A waiter resumed this way must not
    // touch that owner again.
    void abandon();

    // Owns nothing: GCC 12 may destroy an awaiter temporary twice when await_resume throws.
    struct Awaiter
    {
        State *state;
        bool rethrow;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() const;
    };
    // co_await shot: completes once settled and rethrows the failure it was settled with.
    Awaiter operator co_await() const { return Awaiter{state_.get(), true}; }
    // co_await shot.wait(): completes once settled; read error() afterwards. Only an
    // abandoned wait throws.
    Awaiter wait() const { return Awaiter{state_.get(), false}; }

private:
    friend class WaitScope;
    explicit OneShot(std::shared_ptr<State> state) : state_(std::move(state)) {}
    static void resumeWaiters(const std::shared_ptr<State> &state);

    std::shared_ptr<State> state_;
};

} // namespace orvane
