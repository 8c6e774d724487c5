#pragma once

#include <coroutine>
#include <deque>
#include <utility>

namespace orvane::test {

// Holds coroutines that await it until the test opens it; they resume in arrival order.
class TestGate
{
public:
    struct Awaiter
    {
        TestGate *gate;
        bool await_ready() const noexcept { return gate->open_; }
        void await_suspend(std::coroutine_handle<> handle) { gate->waiters_.push_back(handle); }
        void await_resume() const noexcept {}
    };

    Awaiter wait() { return Awaiter{this}; }
    int waiting() const { return int(waiters_.size()); }

    void open()
    {
        open_ = true;
        while (!waiters_.empty()) {
            auto next = waiters_.front();
            waiters_.pop_front();
            next.resume();
        }
    }

private:
    bool open_ = false;
    std::deque<std::coroutine_handle<>> waiters_;
};

} // namespace orvane::test
