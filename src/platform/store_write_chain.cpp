#include "platform/store_write_chain.h"

#include "core/debug_log.h"
#include "core/errors.h"

#include <coroutine>
#include <deque>
#include <exception>

namespace orvane {
// Named rather than anonymous: coroutine frames of exported functions hold these types.
namespace write_chain_detail {

struct ChainedWriteDone
{
    bool done = false;
    bool report = false; // hand a failure back to the caller instead of logging it
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
};

// Built with a constructor, never as a braced temporary: GCC 12 destroys a braced awaiter
// temporary twice, which would drop a reference to the shared state too many.
struct ChainedWriteAwaiter
{
    explicit ChainedWriteAwaiter(std::shared_ptr<ChainedWriteDone> done) : state(std::move(done)) {}
    std::shared_ptr<ChainedWriteDone> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
    void await_resume() const noexcept {}
};

} // namespace write_chain_detail

using write_chain_detail::ChainedWriteAwaiter;
using write_chain_detail::ChainedWriteDone;

struct StoreWriteChain::State
{
    struct Item
    {
        std::function<QCoro::Task<void>()> write;
        std::shared_ptr<ChainedWriteDone> done;
    };

    QString what;
    std::deque<Item> items;
    bool running = false;
};

// Runs the queued writes until none is left; owns the state, so the chain's owner may go
// away while a write is in flight.
QCoro::Task<void> StoreWriteChain::drain(std::shared_ptr<State> state)
{
    state->running = true;
    while (!state->items.empty()) {
        auto item = std::move(state->items.front());
        state->items.pop_front();
        try {
            co_await item.write();
        } catch (const std::exception &failure) {
            if (item.done->report)
                item.done->error = std::current_exception();
            else
                debugLog(state->what + QStringLiteral(" write failed: ") + failureText(failure));
        } catch (...) {
            if (item.done->report)
                item.done->error = std::current_exception();
            else
                debugLog(state->what + QStringLiteral(" write failed"));
        }
        item.done->done = true;
        if (auto waiter = std::exchange(item.done->waiter, {}))
            waiter.resume();
    }
    state->running = false;
}

StoreWriteChain::StoreWriteChain(QString what) : state_(std::make_shared<State>())
{
    state_->what = std::move(what);
}

StoreWriteChain::~StoreWriteChain() = default;

bool StoreWriteChain::busy() const { return state_->running || !state_->items.empty(); }

QCoro::Task<void> StoreWriteChain::enqueue(std::function<QCoro::Task<void>()> write, bool report)
{
    auto done = std::make_shared<ChainedWriteDone>();
    done->report = report;
    auto state = state_;
    state->items.push_back({std::move(write), done});
    if (!state->running)
        drain(state);
    co_await ChainedWriteAwaiter(done);
    if (done->error)
        std::rethrow_exception(done->error);
}

QCoro::Task<void> StoreWriteChain::run(std::function<QCoro::Task<void>()> write)
{
    return enqueue(std::move(write), false);
}

QCoro::Task<void> StoreWriteChain::runChecked(std::function<QCoro::Task<void>()> write)
{
    return enqueue(std::move(write), true);
}

} // namespace orvane
