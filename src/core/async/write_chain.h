#pragma once

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

namespace orvane {

// Writes run one after another in the order they were asked for, so an older value can
// never land after a newer one. A failed write reaches its own caller only; the chain goes
// on with the next. The chain owns its queue: its owner may go away while a write runs, and
// the queued writes still run.
class WriteChain
{
public:
    WriteChain();
    ~WriteChain();
    WriteChain(const WriteChain &) = delete;
    WriteChain &operator=(const WriteChain &) = delete;

    // Completes when this write has run, after every earlier one, with its failure if any.
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> write);
    // Whether writes are queued or running.
    bool busy() const;

private:
    struct State;
    static QCoro::Task<void> drain(std::shared_ptr<State> state);
    static QCoro::Task<void> enqueue(std::shared_ptr<State> state, std::function<QCoro::Task<void>()> write);

    std::shared_ptr<State> state_;
};

} // namespace orvane
