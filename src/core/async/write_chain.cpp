/*
 * Runs queued writes one at a time through a single draining coroutine. Asking for a write queues
 * it, starts the drain if none is active, and then waits on that write's own completion.
 */
#include "core/async/write_chain.h"

#include "core/async/one_shot.h"

#include <deque>
#include <exception>
#include <utility>

namespace orvane {

struct WriteChain::State
{
    struct Item
    {
        std::function<QCoro::Task<void>()> write;
        OneShot done;
    };

    std::deque<Item> items;
    bool running = false;
};

WriteChain::WriteChain() : state_(std::make_shared<State>()) {}

WriteChain::~WriteChain() = default;

bool WriteChain::busy() const { return state_->running || !state_->items.empty(); }

QCoro::Task<void> WriteChain::run(std::function<QCoro::Task<void>()> write) { return enqueue(state_, std::move(write)); }

QCoro::Task<void> WriteChain::enqueue(std::shared_ptr<State> state, std::function<QCoro::Task<void>()> write)
{
    OneShot done(OneShot::Resume::Inline); // the caller goes on as it would after co_await write()
    state->items.push_back({std::move(write), done});
    if (!state->running)
        drain(state);
    co_await done;
}

QCoro::Task<void> WriteChain::drain(std::shared_ptr<State> state)
{
    state->running = true;
    while (!state->items.empty()) {
        // Moved into this frame so the callable and its captures stay alive until the awaited
        // write ends.
        State::Item item = std::move(state->items.front());
        state->items.pop_front();
        std::exception_ptr error;
        try {
            co_await item.write();
        } catch (...) {
            error = std::current_exception();
        }
        // Resumes the caller inline with running still set, so a write it asks for now joins the
        // queue instead of starting a second drain.
        item.done.settle(error);
    }
    state->running = false;
}

} // namespace orvane
