#include "chat/composer/run_with_concurrency.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace orvane {

// Named, not anonymous: the runner's coroutine frame holds it, and a frame type must not
// depend on a type without linkage.
namespace concurrency_detail {

struct ConcurrencyQueue
{
    QList<ConcurrentStep> steps;
    qsizetype next = 0;
};

// Each worker takes and advances the shared index before it waits, so no step runs twice.
QCoro::Task<void> concurrencyWorker(std::shared_ptr<ConcurrencyQueue> queue)
{
    for (;;) {
        const qsizetype index = queue->next++;
        if (index >= queue->steps.size())
            co_return;
        try {
            co_await queue->steps[index]();
        } catch (...) {
            // Swallowed: the step reports its own failure; the worker goes on.
        }
    }
}

} // namespace concurrency_detail

QCoro::Task<void> runWithConcurrency(QList<ConcurrentStep> steps, int limit)
{
    if (steps.isEmpty())
        co_return;
    auto queue = std::make_shared<concurrency_detail::ConcurrencyQueue>();
    queue->steps = std::move(steps);
    const qsizetype workers = std::min<qsizetype>(queue->steps.size(), std::max(1, limit));
    std::vector<QCoro::Task<void>> running;
    running.reserve(static_cast<size_t>(workers));
    for (qsizetype i = 0; i < workers; ++i)
        running.push_back(concurrency_detail::concurrencyWorker(queue));
    for (QCoro::Task<void> &worker : running)
        co_await std::move(worker);
}

} // namespace orvane
