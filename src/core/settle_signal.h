#pragma once

#include <QObject>
#include <coroutine>

namespace orvane {

// The one-shot "done" of an operation that a coroutine awaits. The waiting coroutine is
// resumed from the event loop, never inside a signal or an abort() of the operation.
class SettleSignal
{
public:
    explicit SettleSignal(QObject *context) : context_(context) {}

    bool settled() const { return settled_; }

    void settle()
    {
        settled_ = true;
        resumePending_ = true;
        QMetaObject::invokeMethod(
            context_,
            [this] {
                resumePending_ = false;
                if (auto waiter = std::exchange(waiter_, {}))
                    waiter.resume();
            },
            Qt::QueuedConnection);
    }

    // Owns nothing: GCC 12 may destroy an awaiter temporary twice.
    struct Awaiter
    {
        SettleSignal *signal;
        bool await_ready() const noexcept { return signal->settled_ && !signal->resumePending_; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { signal->waiter_ = handle; }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() { return Awaiter{this}; }

private:
    QObject *context_;
    bool settled_ = false;
    bool resumePending_ = false;
    std::coroutine_handle<> waiter_;
};

} // namespace orvane
